// Fuzzes the readers of downloadable content texts: the content catalog ("catalog.json", which a
// download may replace) and the translation files ("normal_regions/<Language>.json"). Any text must be
// refused with a message or read into a catalog whose index only points at its own bundles; a translation
// table's texts must format with arguments without fault (a bad placeholder shows the text unformatted).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "content/CatalogHelper.h"
#include "content/localization/LocalizationHelper.h"

using namespace Quillmere::Helpers;
using Quillmere::Localization::Format;
using Quillmere::Localization::LocalizationHelper;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string error;
    if (auto catalog = ContentCatalog::Parse(text, "/runtime", &error)) {
        for (const auto& [address, index] : catalog->addressToBundle)
            if (index >= catalog->bundles.size()) std::abort();
        catalog->Index();
    } else if (error.empty()) {
        std::abort();  // a refusal always says why
    }

    if (auto table = LocalizationHelper::FromText(text)) {
        for (const auto& [key, value] : table->dictionarys) {
            // An empty key always reads as empty text; every other key reads as its row.
            if (table->GetString(key) != (key.empty() ? std::string() : value)) std::abort();
            (void)Format(value, 7, std::string("Club"));
        }
    }
    return 0;
}
