#pragma once
// Encoded access to the preference store: values are kept as Base64 of their UTF-8 bytes. Reading and
// writing one key holds a lock on that key, so threads that touch the same record never interleave.
#include <string>
#include <string_view>

namespace Platform {
class PrefsStore;
}

namespace Quillmere::Helpers {

class PrefsHelper {
  public:
    // The decoded text; "" when the key is missing, empty, or not valid Base64.
    static std::string GetString(const std::string& key);
    // Stores Base64 of value (an empty value is stored as the empty string). Does not flush.
    static void SetString(const std::string& key, std::string_view value);

    // The same on a given store (tests, tools).
    static std::string GetString(Platform::PrefsStore& store, const std::string& key);
    static void SetString(Platform::PrefsStore& store, const std::string& key, std::string_view value);
};

// Standard Base64 with padding.
std::string Base64Encode(std::string_view bytes);
// Decodes standard Base64 (white space between groups is allowed); false for anything else.
bool Base64Decode(std::string_view text, std::string& bytes);
// Replaces every byte sequence that is not UTF-8 by U+FFFD, as a UTF-8 text decoder does.
std::string SanitizeUtf8(std::string_view bytes);

}  // namespace Quillmere::Helpers
