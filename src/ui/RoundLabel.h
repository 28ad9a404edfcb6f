#pragma once
// A text laid out on an arc. The label keeps a character template (a child with a text part, normally
// inactive); SetText destroys the characters it showed before and, for each character i of n, clones the
// template under itself, shows the character in it and rotates the clone about the label's point (in the
// label's local space) by single_angle * (n - 1) / 2 - i * single_angle degrees, counter-clockwise, so
// the string is centred on the arc.
#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"

namespace Quillmere::UI::UIs {

class RoundLabel : public Engine::Component {
  public:
    Engine::Vec2 point{0, 0};  // centre of the arc, in the label's local space
    float single_angle = 10;   // degrees between neighbouring characters
    std::string templatePath = "Template";

    void SetText(const std::string& text);
    const std::string& Text() const { return text_; }
    // The character nodes made by the last SetText, in order.
    std::vector<Engine::Node*> Characters() const;

  private:
    Engine::Node* Template() const;
    std::string text_;
    std::vector<Engine::NodeHandle> characters_;
};

// A copy of a node and its subtree: name, active flag, geometry, opacity and parts (no components).
std::unique_ptr<Engine::Node> CloneNodeTree(const Engine::Node& source);

// The text split into its characters (UTF-8 code points).
std::vector<std::string> SplitCharacters(const std::string& text);

}  // namespace Quillmere::UI::UIs
