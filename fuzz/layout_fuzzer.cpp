// Fuzzes the layout builder: any text must either be refused with a message (nothing attached to the
// parent) or build one tree under the parent, which is then torn down again without leaking a node.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "content/LoaderHelper.h"
#include "engine/Layout.h"
#include "engine/Node.h"
#include "ui/ContentWidgets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        // The content layer's widget types, as the game registers them, so layouts using them get past
        // the component lookup.
        Quillmere::UI::UIs::RegisterContentWidgets();
        return true;
    }();
    (void)registered;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t liveBefore = Engine::Node::LiveCount();
    {
        Engine::Node root("Root");
        std::string error;
        Engine::Node* built = Engine::BuildLayout(text, root, &error);
        if (built == nullptr) {
            if (error.empty()) std::abort();           // a refusal always says why
            if (root.ChildCount() != 0) std::abort();  // and attaches nothing
        } else if (root.ChildCount() != 1) {
            std::abort();
        }
    }
    if (Engine::Node::LiveCount() != liveBefore) std::abort();
    return 0;
}
