/*
 * Checks the scene node tree on real nodes: anchored layout and transforms, path lookup and tree
 * edits, deferred destruction, cloning and reparenting. Tests that need a window build an App and
 * read its root; the others build a bare Node as their own root. Destroy() only marks a node, and
 * the memory goes at Node::FlushDestroyed() or at the end of an App step, so the destruction tests
 * depend on when each is called. The text lookup is shared by the whole process, and the test that
 * sets it has to clear it again.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "TestSupport.h"
#include "engine/App.h"
#include "engine/Node.h"

using namespace Engine;

namespace {

// The tolerance absorbs float error from sines, cosines and scale divisions; exact equality is
// kept for values that need no rounding.
void ExpectNear(Vec2 a, Vec2 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

TEST(NodeTest, AnchoredGeometryAndWorldTransforms) {
    App app;  // window 1080 × 2400: one scene unit per pixel, root covers the reference canvas
    Node& screen = app.Root().CreateChild("screen");
    screen.Stretch();
    ExpectNear(screen.RectSize(), {1080, 2400});
    ExpectNear(screen.WorldPosition(), {540, 1200});  // pivot in the middle

    Node& corner = screen.CreateChild("corner");
    corner.anchorMin = corner.anchorMax = {1, 1};  // top-right
    corner.pivot = {1, 1};
    corner.size = {200, 100};
    corner.position = {-10, -20};
    // The anchor is the screen's top-right corner, (1080, 2400), and y grows upwards, so adding
    // (-10, -20) gives (1070, 2380).
    ExpectNear(corner.WorldPosition(), {1070, 2380});
    Rect local = corner.LocalRect();
    // A local rect is measured from the pivot. With the pivot at the top right, the rect starts
    // one full size to the left and below.
    EXPECT_EQ(local, (Rect{-200, -100, 200, 100}));

    // A bar stretched along the bottom with margins.
    Node& bar = screen.CreateChild("bar");
    bar.anchorMin = {0, 0};
    bar.anchorMax = {1, 0};
    bar.pivot = {0.5f, 0};
    // On a stretched axis, size is added to the distance between the anchors: 1080 - 100 = 980
    // wide. The vertical anchors coincide, so 150 is the height itself.
    bar.size = {-100, 150};
    ExpectNear(bar.RectSize(), {980, 150});
    bar.SetRectSize({500, 150});
    // SetRectSize works backwards from the wanted size: 500 - 1080 = -580. Storing 500 directly
    // would make the bar 1580 wide.
    EXPECT_NEAR(bar.size.x, -580, 1e-3);

    // Rotation and scale about the pivot.
    Node& spinner = screen.CreateChild("spinner");
    spinner.size = {100, 50};
    spinner.rotation = 90;
    // The unequal scale makes the order visible. Scaling first gives (100, 0), which turns to (0,
    // 100); turning first would end only 50 above the centre.
    spinner.scale = {2, 1};
    // The local point (50, 0) (right edge middle) lands above the centre after scaling by 2 and a quarter
    // turn.
    ExpectNear(spinner.LocalToWorld({50, 0}), {540, 1300});
    ExpectNear(spinner.WorldToLocal({540, 1300}), {50, 0});

    // Putting a child at a world point and reading it back.
    Node& child = spinner.CreateChild("child");
    // The setter has to undo the parent's turn and scale: (700, 900) is (160, -300) from the
    // spinner's centre, which is (-150, -160) in its local space.
    child.SetWorldPosition({700, 900});
    ExpectNear(child.WorldPosition(), {700, 900});
}

TEST(NodeTest, TheRootFollowsTheWindowWithTheReferenceCanvasInsideTheSafeArea) {
    App app;
    app.SetWindowSize(540, 1200);
    // Both ratios agree here, 540 / 1080 and 1200 / 2400, so the root is exactly the reference
    // canvas.
    EXPECT_FLOAT_EQ(app.GetViewport().scale, 0.5f);
    ExpectNear(app.Root().RectSize(), {1080, 2400});
    // A wider window shows more scene to the sides; the reference height still fits.
    app.SetWindowSize(1200, 1200);
    // The smaller of 1200 / 1080 and 1200 / 2400 wins. The root then spans the window divided by
    // the scale, 1200 / 0.5 = 2400 each way.
    EXPECT_FLOAT_EQ(app.GetViewport().scale, 0.5f);
    ExpectNear(app.Root().RectSize(), {2400, 2400});
    // A notch: the reference canvas fits in the safe area below it.
    app.SetWindowSize(1080, 2520, RectI{0, 120, 1080, 2400});
    EXPECT_FLOAT_EQ(app.GetViewport().scale, 1.0f);
    Rect safe = app.GetViewport().SafeAreaScene();
    EXPECT_EQ(safe, (Rect{0, 0, 1080, 2400}));
    // Window y counts down from the top and scene y counts up, so the top of the scene lands at
    // window y 120, the first row below the notch.
    ExpectNear(app.GetViewport().SceneToWindow({0, 2400}), {0, 120});
}

TEST(NodeTest, FindByPathAndTreeEdits) {
    Node root("root");
    Node& selector = root.CreateChild("Selector");
    for (int i = 0; i < 20; ++i) selector.CreateChild(std::to_string(i));
    Node& deep = selector.Find("14")->CreateChild("Label");
    EXPECT_EQ(root.Find("Selector/14"), selector.Child(14));
    EXPECT_EQ(root.Find("Selector/14/Label"), &deep);
    EXPECT_EQ(root.Find(""), &root);
    // A missing name gives null whether it is the last step of the path or, as in the next check,
    // the first.
    EXPECT_EQ(root.Find("Selector/99"), nullptr);
    EXPECT_EQ(root.Find("Nope/14"), nullptr);
    EXPECT_EQ(root.FindDescendant("Label"), &deep);
    // The path leaves out the root's own name, so it can be given back to root.Find().
    EXPECT_EQ(deep.Path(), "Selector/14/Label");

    Node& a = root.CreateChild("a");
    Node& b = root.CreateChild("b");
    EXPECT_EQ(b.SiblingIndex(), 2);
    // The order goes from Selector, a, b to b, Selector, a, which moves a to index 2 without
    // touching it directly.
    b.SetAsFirstSibling();
    EXPECT_EQ(root.Child(0), &b);
    EXPECT_EQ(a.SiblingIndex(), 2);
    a.SetSiblingIndex(0);
    EXPECT_EQ(root.Child(0), &a);

    EXPECT_TRUE(deep.SetParent(a));
    EXPECT_EQ(root.Find("a/Label"), &deep);
    // The line above put deep under a, so this move would make a its own ancestor. A refused move
    // returns false.
    EXPECT_FALSE(a.SetParent(deep));  // a cycle
    EXPECT_FALSE(root.SetParent(a));  // no parent to leave

    a.SetActive(false);
    EXPECT_FALSE(deep.ActiveInHierarchy());
    // Active() is the node's own flag and stays set; only the answer for the hierarchy takes in
    // the parent.
    EXPECT_TRUE(deep.Active());
    a.opacity = 0.5f;
    deep.opacity = 0.5f;
    EXPECT_FLOAT_EQ(deep.WorldOpacity(), 0.25f);
}

// Counts destructor runs in an int owned by the test, which must outlive the node holding the
// component.
struct Probe : Component {
    int* destroyed;
    explicit Probe(int* d) : destroyed(d) {}
    ~Probe() override { ++*destroyed; }
};

TEST(NodeTest, DestructionIsDeferredAndHandlesGoNull) {
    // Compared as a difference, so nodes alive before this test do not matter.
    std::size_t before = Node::LiveCount();
    int destroyed = 0;
    {
        Node root("root");
        Node& parent = root.CreateChild("parent");
        Node& child = parent.CreateChild("child");
        child.AddComponent<Probe>(&destroyed);
        // The search begins at the node itself, so the child's own component is found before any
        // parent is looked at.
        EXPECT_EQ(child.GetComponentInParent<Probe>(), child.GetComponent<Probe>());
        NodeHandle hp = parent.Handle(), hc = child.Handle();
        parent.Destroy();
        child.Destroy();  // also marked: freed with its parent, once
        // Marking leaves the memory, the handle and the place in the parent intact until the flush
        // below.
        EXPECT_EQ(hp.Get(), &parent);
        EXPECT_TRUE(parent.IsDestroying());
        EXPECT_EQ(root.ChildCount(), 1u);
        Node::FlushDestroyed();
        EXPECT_EQ(root.ChildCount(), 0u);
        EXPECT_EQ(hp.Get(), nullptr);
        EXPECT_EQ(hc.Get(), nullptr);
        EXPECT_EQ(destroyed, 1);
        // A new node may reuse the slot; the old handle still says null.
        Node& fresh = root.CreateChild("fresh");
        EXPECT_EQ(hp.Get(), nullptr);
        EXPECT_EQ(hc.Get(), nullptr);
        EXPECT_EQ(fresh.Handle().Get(), &fresh);
        EXPECT_EQ(NodeHandle{}.Get(), nullptr);
        std::unordered_set<NodeHandle> seen{hp, hc, fresh.Handle()};
        EXPECT_EQ(seen.size(), 3u);  // a reused slot is a different handle
    }
    EXPECT_EQ(Node::LiveCount(), before);
}

TEST(NodeTest, ADestroyedNodeStaysDrawnAndHitUntilTheEndOfTheFrame) {
    App app;
    Node& n = app.Root().CreateChild("n");
    n.Image();
    n.Destroy();
    EXPECT_EQ(app.BuildDrawList().ItemsOf(n).size(), 1u);
    // The step itself frees marked nodes at its end; no separate flush is called.
    app.Step(EngineTest::kFrame);
    EXPECT_EQ(app.Root().ChildCount(), 0u);
}

TEST(NodeTest, TextShowsTheLookupOfItsKey) {
    Node n("label");
    n.Text().text = "literal";
    EXPECT_EQ(n.DisplayText(), "literal");
    n.Text().key = "menu_title";
    // Cleared first so that a lookup left by other code cannot change the result. From here the
    // key takes precedence over the literal text.
    SetTextLookup(nullptr);
    EXPECT_EQ(n.DisplayText(), "menu_title");  // no lookup: the key itself
    SetTextLookup([](std::string_view key) { return "<" + std::string(key) + ">"; });
    EXPECT_EQ(n.DisplayText(), "<menu_title>");
    // The lookup outlives this test, so it is removed before other tests show text.
    SetTextLookup(nullptr);
}

}  // namespace

namespace {

// Overrides Clone(), which is what lets a component follow its node into a copy.
struct Tag : Engine::Component {
    int value = 0;
    std::unique_ptr<Engine::Component> Clone() const override {
        auto c = std::make_unique<Tag>();
        c->value = value;
        return c;
    }
};
// Has no Clone() of its own, so a copied node comes without it.
struct Plain : Engine::Component {};

TEST(NodeTest, CloneCopiesTheTreeAndCloneableComponents) {
    Engine::Node root("root");
    Engine::Node& card = root.CreateChild("card");
    card.position = {10, 20};
    card.rotation = 30;
    card.Image().sprite = "Cards[12]";
    int clicks = 0;
    card.Button().onClick = [&clicks] { ++clicks; };
    card.AddComponent<Tag>().value = 7;
    card.AddComponent<Plain>();
    card.CreateChild("rank").Text().text = "A";
    // Marked but not yet freed, so it is still a child of card when Clone() runs and has to be
    // skipped there.
    card.CreateChild("gone").Destroy();
    auto copy = card.Clone();
    EXPECT_EQ(copy->Parent(), nullptr);
    EXPECT_EQ(copy->position, (Engine::Vec2{10, 20}));
    EXPECT_EQ(copy->image->sprite, "Cards[12]");
    ASSERT_NE(copy->Find("rank"), nullptr);
    EXPECT_EQ(copy->Find("rank")->text->text, "A");
    EXPECT_EQ(copy->Find("gone"), nullptr);
    ASSERT_NE(copy->GetComponent<Tag>(), nullptr);
    EXPECT_EQ(copy->GetComponent<Tag>()->value, 7);
    // The copied component must belong to the new node; a pointer back to card would outlive its
    // target once card is freed.
    EXPECT_EQ(&copy->GetComponent<Tag>()->GetNode(), copy.get());
    EXPECT_EQ(copy->GetComponent<Plain>(), nullptr);
    copy->button->onClick();
    // The handler is copied with its captured reference, so the copy's button adds to the same
    // counter.
    EXPECT_EQ(clicks, 1);
    Engine::Node::FlushDestroyed();
}

TEST(NodeTest, ReparentingCanKeepTheWorldPlace) {
    Engine::Node root("root");
    Engine::Node& hand = root.CreateChild("hand");
    hand.position = {300, 200};
    hand.rotation = 20;
    hand.scale = {0.5f, 0.5f};
    Engine::Node& table = root.CreateChild("table");
    // The two parents differ in anchor, position, rotation and scale, so an error in any part of
    // the conversion shows up in the matrix.
    table.anchorMin = table.anchorMax = {1, 1};
    table.position = {-100, -50};
    table.rotation = -45;
    Engine::Node& card = hand.CreateChild("card");
    card.position = {40, -30};
    card.rotation = 10;
    Engine::Affine before = card.WorldTransform();
    ASSERT_TRUE(card.SetParentKeepWorld(table));
    EXPECT_EQ(card.Parent(), &table);
    Engine::Affine after = card.WorldTransform();
    for (float v : {after.a - before.a, after.b - before.b, after.c - before.c, after.d - before.d,
                    after.tx - before.tx, after.ty - before.ty})
        EXPECT_NEAR(v, 0, 1e-3);
    // World scale is 0.5 and world rotation 20 + 10 = 30. Under a parent with scale 1 turned by
    // -45, that takes scale 0.5 and rotation 30 + 45 = 75.
    EXPECT_NEAR(card.scale.x, 0.5, 1e-5);
    EXPECT_NEAR(card.rotation, 75, 1e-3);
}

}  // namespace
