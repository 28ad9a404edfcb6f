/*
 * Checks that a JSON description becomes a node tree with its parts, and that a faulty one is
 * refused whole. BuildLayout creates the nodes under the given root and hands component entries to
 * the factory registered for their type, so a test registers its factory before building. On
 * failure it returns null, fills the error string and leaves the root without children. A bare
 * Node serves as root; no App is needed.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/Layout.h"

using namespace Engine;
using nlohmann::json;

namespace {

struct Marker : Component {
    std::string label;
};

TEST(LayoutTest, BuildsATreeWithEveryPart) {
    RegisterComponent("Marker", [](Node& node, const json& props) {
        node.AddComponent<Marker>().label = props.value("label", "");
    });
    // Some values use a short form: a single number as scale sets both axes, and true as button
    // just adds the part. The _note key is skipped, whereas a misspelt key, like chidren in the
    // failure cases, is an error.
    const char* text = R"({
      "name": "PlayScene", "anchor": "stretch", "canvas": {"sortingOrder": 2800, "raycast": false},
      "components": [{"type": "Marker", "label": "scene"}],
      "children": [
        {"name": "Bg", "anchor": "stretch", "image": {"sprite": "Textures/Table.png", "color": "#80FF00",
         "border": [10, 20, 30, 40], "preserveAspect": true, "raycastTarget": true}},
        {"name": "Title", "anchor": "top", "pivot": [0.5, 1], "position": [0, -50], "size": [900, 120],
         "text": {"key": "title", "size": 64, "color": [1, 0.5, 0], "align": "left", "valign": "top",
                  "wrap": false, "bold": true}},
        {"name": "Selector", "clip": true, "scale": 0.5, "rotation": 15, "opacity": 0.75, "active": false,
         "children": [{"name": "14", "button": {"interactable": false}, "blocksInput": true}]},
        {"name": "Bar", "anchor": "bottomStretch", "pivot": [0.5, 0], "margins": [20, 30, 40, 0],
         "_note": "ignored", "button": true}
      ]})";
    Node root("root");
    std::string error;
    Node* scene = BuildLayout(std::string_view(text), root, &error);
    ASSERT_NE(scene, nullptr) << error;
    EXPECT_EQ(scene->Parent(), &root);
    EXPECT_EQ(scene->canvas->sortingOrder, 2800);
    EXPECT_FALSE(scene->canvas->raycast);
    ASSERT_NE(scene->GetComponent<Marker>(), nullptr);
    EXPECT_EQ(scene->GetComponent<Marker>()->label, "scene");

    Node* bg = scene->Find("Bg");
    ASSERT_TRUE(bg && bg->image);
    EXPECT_EQ(bg->image->sprite, "Textures/Table.png");
    // 0x80 is 128, divided by 255; with no alpha digits the alpha is 1.
    EXPECT_EQ(bg->image->color, (Color{128 / 255.0f, 1, 0, 1}));
    EXPECT_EQ(bg->image->borderTop, 40);
    EXPECT_TRUE(bg->image->preserveAspect && bg->image->raycastTarget);

    Node* title = scene->Find("Title");
    ASSERT_TRUE(title && title->text);
    EXPECT_EQ(title->text->key, "title");
    EXPECT_EQ(title->text->align, HAlign::Left);
    EXPECT_EQ(title->text->valign, VAlign::Top);
    EXPECT_FALSE(title->text->wrap);
    EXPECT_EQ(title->anchorMin, (Vec2{0.5f, 1}));
    EXPECT_EQ(title->position, (Vec2{0, -50}));

    // A slash steps down one level, and the lookup passes through Selector although it is
    // inactive.
    Node* item = scene->Find("Selector/14");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->button->interactable);
    EXPECT_TRUE(item->blocksInput);
    Node* selector = scene->Find("Selector");
    EXPECT_TRUE(selector->clip);
    EXPECT_FALSE(selector->Active());
    EXPECT_EQ(selector->scale, (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(selector->rotation, 15);

    // Margins: 20 from the left, 40 from the right, 30 above the bottom edge.
    Node* bar = scene->Find("Bar");
    ASSERT_TRUE(bar->button);
    Vec2 size = bar->RectSize();
    // The side margins come off the width: 20 + 40 = 60.
    EXPECT_NEAR(size.x, root.RectSize().x - 60, 1e-3);
    Rect r = bar->LocalRect();
    // Both lower-left corners are taken to world space, so their difference is the margin wherever
    // the root lies.
    Vec2 minWorld = bar->LocalToWorld(r.Min());
    Vec2 rootMin = root.LocalToWorld(root.LocalRect().Min());
    EXPECT_NEAR(minWorld.x - rootMin.x, 20, 1e-3);
    EXPECT_NEAR(minWorld.y - rootMin.y, 30, 1e-3);
}

TEST(LayoutTest, InvalidDescriptionsFailWithThePathAndAttachNothing) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Each expected text is a fragment of the error. A child that is not an object has no name, so
    // its index (#0) stands in the message. 1e300 is far beyond a float; 1e9 fits one, yet is
    // refused as a scale all the same.
    const Case cases[] = {
        {R"({"name": "A", "children": [{"name": "B", "size": [1]}]})", "A/B: 'size' must be [x, y]"},
        {R"({"name": "A", "chidren": []})", "A: unknown key 'chidren'"},
        {R"({"name": "A", "image": {"color": "#12"}})", "A: 'color' must be"},
        {R"({"name": "A", "text": {"align": "middle"}})", "A: 'align' must be"},
        {R"({"name": "A", "anchor": "somewhere"})", "unknown anchor preset 'somewhere'"},
        {R"({"name": "A", "components": [{"type": "NoSuchThing"}]})", "unknown component type 'NoSuchThing'"},
        {R"({"name": "A", "children": [3]})", "A: node #0 must be an object"},
        {R"({"name": "A", "canvas": {"sortingOrder": 1.5}})", "'sortingOrder' must be an integer"},
        {R"([1, 2])", "must be an object"},
        {R"({"name": "A", "size": [1e300, 5]})", "A: 'size' is out of range"},
        {R"({"name": "A", "scale": 1e9})", "A: 'scale' is out of range"},
        {R"({"name": )", "not valid JSON"},
    };
    EngineTest::LogCapture log(Platform::LogLevel::Error, "Layout");
    for (const Case& c : cases) {
        // A new root for each case: its child count shows whether that case left anything
        // attached, even when the error sits in a child, as with A/B.
        Node root("root");
        std::string error;
        EXPECT_EQ(BuildLayout(std::string_view(c.text), root, &error), nullptr) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(root.ChildCount(), 0u);
    }
    EXPECT_EQ(log.lines.size(), std::size(cases));
}

TEST(LayoutTest, AComponentFactoryCanRejectItsProperties) {
    // What the factory throws does not leave BuildLayout; it becomes the error text, after the
    // node path and component type.
    RegisterComponent("Strict", [](Node&, const json& props) {
        if (!props.contains("value")) throw std::invalid_argument("needs a value");
    });
    Node root("root");
    std::string error;
    EXPECT_EQ(BuildLayout(json::parse(R"({"name": "S", "components": [{"type": "Strict"}]})"), root, &error),
              nullptr);
    EXPECT_NE(error.find("S: component 'Strict': needs a value"), std::string::npos) << error;
    EXPECT_TRUE(HasComponentFactory("Strict"));
}

// Eight hex digits carry the alpha last (0x80 gives 128 / 255), and an array of three channels
// leaves it at 1. A digit that is not hexadecimal, a channel above 1 or a bare number yields no
// colour.
TEST(LayoutTest, ColoursParse) {
    EXPECT_EQ(ParseColor("#FF000080"), (Color{1, 0, 0, 128 / 255.0f}));
    EXPECT_EQ(ParseColor(json::array({0, 0, 1})), (Color{0, 0, 1, 1}));
    EXPECT_EQ(ParseColor("#GG0000"), std::nullopt);
    EXPECT_EQ(ParseColor(json::array({2, 0, 0})), std::nullopt);
    EXPECT_EQ(ParseColor(5), std::nullopt);
}

}  // namespace
