/*
 * Turns the component entries of layouts into widgets. Each builder rejects unknown property
 * names, adds its widget to the node, copies the properties into fields and only then starts it,
 * because OnCreate and SetSprite read those fields. Bad input is reported by throwing
 * std::runtime_error.
 */
#include "ui/ContentWidgets.h"

#include <initializer_list>
#include <stdexcept>
#include <string>

#include "engine/Layout.h"
#include "ui/CatalogImage.h"
#include "ui/LocalizationWidgets.h"
#include "ui/RoundLabel.h"

namespace Quillmere::UI::UIs {

namespace {
using nlohmann::json;

// Every builder calls this first, so a misspelt name throws before a widget is added. "type" is
// let through because it names the component itself.
void OnlyKeys(const json& props, std::initializer_list<const char*> allowed) {
    for (const auto& [key, value] : props.items()) {
        if (key == "type") continue;
        bool known = false;
        for (const char* a : allowed) known = known || key == a;
        if (!known) throw std::runtime_error("unknown property '" + key + "'");
    }
}

// An absent property reads as "", so callers can't tell it from an explicit empty string. A value
// of another type throws.
std::string String(const json& props, const char* key) {
    auto it = props.find(key);
    if (it == props.end()) return {};
    if (!it->is_string()) throw std::runtime_error(std::string("'") + key + "' must be a string");
    return it->get<std::string>();
}

// Absent means false. Only JSON true and false are accepted: 1 or "true" throws.
bool Bool(const json& props, const char* key) {
    auto it = props.find(key);
    if (it == props.end()) return false;
    if (!it->is_boolean()) throw std::runtime_error(std::string("'") + key + "' must be true or false");
    return it->get<bool>();
}

// Works for any widget with string members path and key, which lets the three localization widgets
// share it.
template <class T>
void ReadRegionAndKey(T& widget, const json& props) {
    widget.path = String(props, "path");
    widget.key = String(props, "key");
}
}  // namespace

void RegisterContentWidgets() {
    static bool registered = false;
    if (registered) return;
    registered = true;

    Engine::RegisterComponent("CatalogImage", [](Engine::Node& node, const json& props) {
        OnlyKeys(props, {"atlasedSprite", "normalSprite"});
        auto& image = node.AddComponent<CatalogImage>();
        image.atlasedSprite = String(props, "atlasedSprite");
        image.normalSprite = String(props, "normalSprite");
        // Called for its side effect of making the image part. OnCreate returns early when neither
        // address is set, so it can't be relied on for that.
        node.Image();
        image.OnCreate();
    });
    Engine::RegisterComponent("CatalogSpriteRenderer", [](Engine::Node& node, const json& props) {
        OnlyKeys(props, {"atlasedSprite", "normalSprite"});
        auto& renderer = node.AddComponent<CatalogSpriteRenderer>();
        renderer.atlasedSprite = String(props, "atlasedSprite");
        renderer.normalSprite = String(props, "normalSprite");
        // The default empty name makes SetSprite choose from the two layout addresses, so they
        // must be filled in by now.
        renderer.SetSprite();
    });
    Engine::RegisterComponent("LocalizationLabel", [](Engine::Node& node, const json& props) {
        OnlyKeys(props, {"path", "key", "ToUpper", "TMP", "EmojiSupport", "label"});
        auto& label = node.AddComponent<Localization::LocalizationLabel>();
        ReadRegionAndKey(label, props);
        label.ToUpper = Bool(props, "ToUpper");
        label.TMP = Bool(props, "TMP");
        label.EmojiSupport = Bool(props, "EmojiSupport");
        // The target has to be resolved before OnCreate, which refreshes at once and writes to the
        // widget's own node when default_label is null. A path that finds no node throws.
        if (std::string target = String(props, "label"); !target.empty()) {
            label.default_label = node.Find(target);
            if (!label.default_label) throw std::runtime_error("no label node '" + target + "'");
        }
        label.OnCreate();
    });
    Engine::RegisterComponent("LocalizationImage", [](Engine::Node& node, const json& props) {
        OnlyKeys(props, {"path", "key"});
        auto& image = node.AddComponent<Localization::LocalizationImage>();
        ReadRegionAndKey(image, props);
        image.OnCreate();
    });
    Engine::RegisterComponent("RoundLabel", [](Engine::Node& node, const json& props) {
        OnlyKeys(props, {"point", "single_angle", "template", "text"});
        auto& label = node.AddComponent<RoundLabel>();
        if (auto it = props.find("point"); it != props.end()) {
            // [0, -300] passes, while [0] and [0, "x"] throw. The size is tested before the
            // elements are read.
            if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
                throw std::runtime_error("'point' must be [x, y]");
            label.point = {(*it)[0].get<float>(), (*it)[1].get<float>()};
        }
        if (auto it = props.find("single_angle"); it != props.end()) {
            if (!it->is_number()) throw std::runtime_error("'single_angle' must be a number");
            label.single_angle = it->get<float>();
        }
        // An absent or empty template keeps the widget's own default path. The check below covers
        // that default too, so a node without its template fails here, before SetText runs.
        if (std::string t = String(props, "template"); !t.empty()) label.templatePath = t;
        if (!node.Find(label.templatePath))
            throw std::runtime_error("no character template '" + label.templatePath + "'");
        // Without a text the label is left unset, for code or a localization widget to fill later.
        if (std::string text = String(props, "text"); !text.empty()) label.SetText(text);
    });
    Engine::RegisterComponent("LocalizationRoundLabel", [](Engine::Node& node, const json& props) {
        OnlyKeys(props, {"path", "key"});
        auto& label = node.AddComponent<Localization::LocalizationRoundLabel>();
        ReadRegionAndKey(label, props);
        label.OnCreate();
    });
}

}  // namespace Quillmere::UI::UIs
