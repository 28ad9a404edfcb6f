// The steps of nested flow tasks come out in order, an inner task's exception comes out of Next(), and
// abandoning a task destroys the inner tasks it waits for.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "rules/FlowTask.h"

namespace {

using Task = Spades::Data::FlowTask<int>;

// Counts the frames alive (a local of each task).
struct Alive {
    explicit Alive(int& n) : count(n) { ++count; }
    ~Alive() { --count; }
    int& count;
};

Task Leaf(int first, int count, int& alive) {
    Alive a(alive);
    for (int i = 0; i < count; ++i) co_yield first + i;
}

Task Empty() {
    co_return;
}

Task Outer(int& alive) {
    Alive a(alive);
    co_yield 1;
    co_await Leaf(10, 2, alive);
    co_await Empty();  // ends at once: the outer task goes on
    co_yield 2;
    co_await Leaf(20, 1, alive);
}

Task Deep(int depth, int& alive) {
    Alive a(alive);
    if (depth == 0) {
        co_yield 0;
        co_yield 1;
        co_return;
    }
    co_await Deep(depth - 1, alive);
    co_yield depth * 100;
}

Task Throws() {
    co_yield 1;
    throw std::runtime_error("broken step");
}

Task Catches(std::string& caught) {
    try {
        co_await Throws();
    } catch (const std::runtime_error& e) {
        caught = e.what();
    }
    co_yield 2;
}

std::vector<int> Drain(Task& t) {
    std::vector<int> out;
    while (auto s = t.Next()) out.push_back(*s);
    return out;
}

TEST(FlowTask, NestedTasksGiveTheirStepsInOrder) {
    int alive = 0;
    Task outer = Outer(alive);
    EXPECT_EQ(alive, 0);  // nothing runs before the first Next()
    EXPECT_EQ(Drain(outer), (std::vector<int>{1, 10, 11, 2, 20}));
    EXPECT_TRUE(outer.Done());
    EXPECT_FALSE(outer.Next());

    Task deep = Deep(3, alive);
    EXPECT_EQ(Drain(deep), (std::vector<int>{0, 1, 100, 200, 300}));
    EXPECT_EQ(alive, 0);
}

TEST(FlowTask, AnInnerTasksExceptionReachesItsOuterTaskOrTheDriver) {
    std::string caught;
    Task catches = Catches(caught);
    EXPECT_EQ(Drain(catches), (std::vector<int>{1, 2}));
    EXPECT_EQ(caught, "broken step");

    Task throws = Throws();
    EXPECT_EQ(throws.Next(), 1);
    EXPECT_THROW(throws.Next(), std::runtime_error);
    EXPECT_TRUE(throws.Done());
}

TEST(FlowTask, AbandoningATaskDestroysTheTasksItWaitsFor) {
    int alive = 0;
    {
        Task deep = Deep(3, alive);
        EXPECT_EQ(deep.Next(), 0);
        EXPECT_EQ(alive, 4);  // the outer task and three inner ones wait
        Task moved = std::move(deep);
        EXPECT_FALSE(deep.Valid());
        EXPECT_EQ(moved.Next(), 1);
    }
    EXPECT_EQ(alive, 0);
}

}  // namespace
