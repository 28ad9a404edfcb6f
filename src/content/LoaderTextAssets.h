#pragma once
// The content loader as the saved-state document's text-asset source: deal files and other text assets
// by content address, through LoaderHelper (packaged content, bundles, downloaded catalogs).
#include "save/GameData.h"

namespace Quillmere::Helpers {

class LoaderTextAssets : public Spades::Data::TextAssetSource {
  public:
    std::optional<std::string> LoadText(const std::string& address) override;
};

}  // namespace Quillmere::Helpers
