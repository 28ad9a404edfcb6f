/*
 * Passes text requests on to the shared loader and returns a copy of the text, or nothing when the
 * asset is absent.
 */
#include "content/LoaderTextAssets.h"

#include "content/Assets.h"
#include "content/LoaderHelper.h"

namespace Quillmere::Helpers {

std::optional<std::string> LoaderTextAssets::LoadText(const std::string& address) {
    auto asset = LoaderHelper::Instance().GetAsset<TextAsset>(address);
    if (!asset) return std::nullopt;
    return asset->text;
}

}  // namespace Quillmere::Helpers
