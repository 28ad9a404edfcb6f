#pragma once
// Image widgets that fill themselves from content addresses.
//
// CatalogImage sits on a node with an image part (one is made when missing). Its layout may name a sprite
// (atlasedSprite, normalSprite); when it is created and no code has set a picture, it loads that one.
// Code sets pictures by address or hands it a sprite it loaded. Sprites are shared assets: the widget
// holds the one it shows and lets go of it when it changes picture, on ReleaseAsset and when destroyed.
//
// CatalogSpriteRenderer is the same for a sprite on the table: it loads its picture when created and on
// SetSprite, and warns when it has nothing valid to show.
#include <memory>
#include <string>

#include "content/Assets.h"
#include "engine/Node.h"

namespace Quillmere::UI::UIs {

class CatalogImage : public Engine::Component {
  public:
    CatalogImage() = default;
    ~CatalogImage() override;

    // Layout references (addresses, "" when not chosen).
    std::string atlasedSprite;
    std::string normalSprite;

    // The creation step: loads the layout's sprite unless code has set a picture already.
    void OnCreate();

    // Releases the layout reference, loads the sprite at the address and shows it (catalog-loaded, manual).
    void SetSprite(const std::string& assetName);
    // Shows a sprite loaded elsewhere; catalogLoaded records that the widget must release it later.
    void SetSprite(std::shared_ptr<const Helpers::Sprite> sprite, bool catalogLoaded);
    // Shows the sprite of that name from an atlas.
    void SetAtlasSprite(const std::shared_ptr<const Helpers::SpriteAtlas>& atlas,
                        const std::string& spriteName);
    void SetAtlasSprite(std::shared_ptr<const Helpers::Sprite> sprite);
    // Releases the layout reference and, when the picture was loaded by address, that sprite.
    void ReleaseAsset();
    // Releases the shown sprite when it is catalog-loaded (the widget went inactive for good).
    void OnDestroyWhenInActive();

    bool ManualSet() const { return _manualSet; }
    bool CatalogLoaded() const { return _catalogLoaded; }
    // The sprite shown (null when none).
    const std::shared_ptr<const Helpers::Sprite>& Shown() const { return shown_; }

  private:
    void Show(const std::shared_ptr<const Helpers::Sprite>& sprite, const std::string& address);
    void ReleaseLayoutReference();

    bool _manualSet = false;
    bool _catalogLoaded = false;
    std::shared_ptr<const Helpers::Sprite> layoutReference_;  // held while the layout's sprite shows
    std::shared_ptr<const Helpers::Sprite> shown_;
};

class CatalogSpriteRenderer : public Engine::Component {
  public:
    std::string atlasedSprite;
    std::string normalSprite;

    // Loads by address when one is given, else the layout's atlased sprite, else its plain sprite;
    // otherwise warns that the object has no valid sprite. Also the creation step (SetSprite("")).
    void SetSprite(const std::string& assetName = "");

    const std::shared_ptr<const Helpers::Sprite>& Shown() const { return handle_; }

  private:
    std::shared_ptr<const Helpers::Sprite> handle_;  // the load handle of the current sprite
};

}  // namespace Quillmere::UI::UIs
