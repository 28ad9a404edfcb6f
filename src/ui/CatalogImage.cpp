/*
 * Loads sprites by address, writes their names to the node's image part and holds them through
 * shared pointers while they are in use. In CatalogImage the setters and OnCreate all end in Show;
 * _manualSet stops OnCreate from replacing a picture set by code, and _catalogLoaded decides
 * whether the release methods drop shown_. CatalogSpriteRenderer manages with a single handle.
 */
#include "ui/CatalogImage.h"

#include "content/LoaderHelper.h"
#include "platform/Log.h"

namespace Quillmere::UI::UIs {

using Helpers::LoaderHelper;
using Helpers::Sprite;

CatalogImage::~CatalogImage() {
    layoutReference_.reset();
    shown_.reset();
}

void CatalogImage::Show(const std::shared_ptr<const Sprite>& sprite, const std::string& address) {
    shown_ = sprite;
    // A missing picture keeps its address: the renderer finds nothing there and draws nothing.
    GetNode().Image().sprite = sprite ? sprite->name : address;
}

void CatalogImage::ReleaseLayoutReference() {
    layoutReference_.reset();
}

void CatalogImage::OnCreate() {
    if (_manualSet) return;
    const std::string& address = !atlasedSprite.empty() ? atlasedSprite : normalSprite;
    if (address.empty()) return;
    auto sprite = LoaderHelper::Instance().GetAsset<Sprite>(address);
    // The layout's sprite is now held twice, here and in shown_, so both references must go before
    // this widget stops keeping it loaded.
    layoutReference_ = sprite;
    Show(sprite, address);
    _catalogLoaded = true;
    _manualSet = false;
}

void CatalogImage::SetSprite(const std::string& assetName) {
    ReleaseLayoutReference();
    auto sprite = LoaderHelper::Instance().GetAsset<Sprite>(assetName);
    Show(sprite, assetName);
    _catalogLoaded = true;
    _manualSet = true;
}

void CatalogImage::SetSprite(std::shared_ptr<const Sprite> sprite, bool catalogLoaded) {
    ReleaseLayoutReference();
    // The by-value parameter holds its own reference, so this reset can't free the sprite even if
    // it is the one already shown.
    shown_.reset();
    _manualSet = true;
    Show(sprite, sprite ? sprite->name : std::string());
    _catalogLoaded = catalogLoaded;
}

void CatalogImage::SetAtlasSprite(const std::shared_ptr<const Helpers::SpriteAtlas>& atlas,
                                  const std::string& spriteName) {
    SetAtlasSprite(atlas ? atlas->GetSprite(spriteName) : nullptr);
}

void CatalogImage::SetAtlasSprite(std::shared_ptr<const Sprite> sprite) {
    // Passing false leaves the sprite out of ReleaseAsset and OnDestroyWhenInActive; it is held
    // until the next picture change or the destructor.
    SetSprite(std::move(sprite), false);
}

void CatalogImage::ReleaseAsset() {
    ReleaseLayoutReference();
    // Only the reference is dropped; the image part keeps the sprite name it was given.
    if (_catalogLoaded) shown_.reset();
    _catalogLoaded = false;
}

void CatalogImage::OnDestroyWhenInActive() {
    if (_catalogLoaded) {
        shown_.reset();
        _catalogLoaded = false;
    }
}

void CatalogSpriteRenderer::SetSprite(const std::string& assetName) {
    handle_.reset();
    std::string address = !assetName.empty()       ? assetName
                          : !atlasedSprite.empty() ? atlasedSprite
                                                   : normalSprite;
    Engine::Node& node = GetNode();
    if (address.empty()) {
        // Climbs to the topmost node so that the warning names the tree as well as the object.
        const Engine::Node* root = &node;
        while (root->Parent()) root = root->Parent();
        Platform::LogWarn("CatalogSpriteRenderer",
                          "'" + node.Name() + "' (under '" + root->Name() + "') has no valid sprite");
        return;
    }
    handle_ = LoaderHelper::Instance().GetAsset<Sprite>(address);
    node.Image().sprite = handle_ ? handle_->name : address;
}

}  // namespace Quillmere::UI::UIs
