#pragma once
// The screens the menu reaches that later work builds, and their stand-ins. The menu is made with them
// (GameParts::Standard in app/Composition.h hands them to TableMenu); each stand-in says in the log that
// its screen is not built yet when it is asked to open.
#include <string>

namespace Spades {

// The customization screen on one of its pages ("Background", "Card Face", "Card Back"), opened as a
// popup with the slide-in-from-right effect.
class CustomizationScreen {
  public:
    virtual ~CustomizationScreen() = default;
    virtual void Open(const std::string& page) = 0;
};

// The hidden debug menu and its frame-rate counter (nothing when one is open already).
class DebugMenuScreen {
  public:
    virtual ~DebugMenuScreen() = default;
    virtual void Open() = 0;
};

// The game's customization screen (app/screens/CustomizeScene.h).
class GameCustomization : public CustomizationScreen {
  public:
    void Open(const std::string& page) override;
};

// The game's debug menu (app/debug/DebugMenu.h) on the running engine app.
class GameDebugMenu : public DebugMenuScreen {
  public:
    void Open() override;
};

}  // namespace Spades
