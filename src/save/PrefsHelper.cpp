/*
 * Keeps preference values as Base64 text and turns them back into valid UTF-8 when read. SetString
 * encodes the bytes as they come; GetString decodes them and then repairs bad sequences, so
 * damaged text is caught on the way out, not on the way in. Both hold the key's lock around the
 * store call, and the overloads without a store forward to those that take one.
 */
#include "save/PrefsHelper.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/PrefsStore.h"

namespace Quillmere::Helpers {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// One lock per key, made on first use and kept for the run.
std::mutex& KeyLock(const std::string& key) {
    static std::mutex tableMutex;
    static std::map<std::string, std::unique_ptr<std::mutex>, std::less<>> locks;
    std::lock_guard guard(tableMutex);
    // The table lock covers only this lookup; the caller locks the returned mutex itself. The
    // reference stays good because entries are never erased. The table goes by key alone, so the
    // same key in two stores shares one lock.
    auto& slot = locks[key];
    if (!slot) slot = std::make_unique<std::mutex>();
    return *slot;
}

int DecodeChar(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to uint8_t matter: where char is signed, a byte of 0x80 or more would
        // otherwise spread its sign bits over the whole group.
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two left-over bytes fill the top of the 24 bits. "Hi" gives 0x486900, whose first
    // three sextets are 18, 6 and 36, so the result is "SGk=".
    if (size_t rest = bytes.size() - i; rest > 0) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        if (rest == 2) v |= uint8_t(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool Base64Decode(std::string_view text, std::string& bytes) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        clean += c;
    }
    // A wrong length leaves the caller's bytes untouched, while a failure further down can leave
    // them partly filled. Empty text decodes to no bytes and succeeds.
    if (clean.size() % 4 != 0) return false;
    bytes.clear();
    bytes.reserve(clean.size() / 4 * 3);
    for (size_t i = 0; i < clean.size(); i += 4) {
        const bool last = i + 4 == clean.size();
        int pad = 0;
        uint32_t v = 0;
        for (int j = 0; j < 4; ++j) {
            unsigned char c = clean[i + j];
            if (c == '=') {
                // Padding only at the end of the last group, one or two of them.
                if (!last || j < 2) return false;
                ++pad;
                // A pad still shifts, so the real bits keep their places: "SGk=" again gives
                // 0x486900, and one pad drops the last byte.
                v <<= 6;
                continue;
            }
            if (pad > 0) return false;
            int d = DecodeChar(c);
            if (d < 0) return false;
            v = (v << 6) | uint32_t(d);
        }
        bytes += char((v >> 16) & 0xFF);
        if (pad < 2) bytes += char((v >> 8) & 0xFF);
        if (pad < 1) bytes += char(v & 0xFF);
    }
    return true;
}

std::string SanitizeUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const char* replacement = "\xEF\xBF\xBD";
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = s[i];
        int len = 0;
        uint32_t cp = 0;
        // Lead bytes 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 lie
        // beyond U+10FFFF, so they fall to the last branch together with stray continuation bytes.
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4, cp = c & 0x07;
        } else {
            out += replacement;
            ++i;
            continue;
        }
        bool ok = i + len <= s.size();
        for (int j = 1; ok && j < len; ++j) {
            unsigned char cc = s[i + j];
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses overlong forms, surrogates and values above U+10FFFF: E0 80 80 gives 0, below
        // 0x800, and ED A0 80 gives 0xD800.
        if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                   (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (!ok) {
            out += replacement;
            // Moves on by one byte only, so a valid character right after a broken lead byte
            // survives. A cut-off E2 82 becomes two replacement characters.
            ++i;
            continue;
        }
        out.append(s.substr(i, len));
        i += len;
    }
    return out;
}

std::string PrefsHelper::GetString(Platform::PrefsStore& store, const std::string& key) {
    std::lock_guard lock(KeyLock(key));
    std::string stored = store.GetString(key);
    if (stored.empty()) return {};
    std::string bytes;
    if (!Base64Decode(stored, bytes)) return {};
    return SanitizeUtf8(bytes);
}

void PrefsHelper::SetString(Platform::PrefsStore& store, const std::string& key, std::string_view value) {
    std::lock_guard lock(KeyLock(key));
    store.SetString(key, value.empty() ? std::string() : Base64Encode(value));
}

std::string PrefsHelper::GetString(const std::string& key) {
    // Takes no lock here, because the called overload locks the key and the mutex is not
    // recursive.
    return GetString(Platform::PrefsStore::Default(), key);
}

void PrefsHelper::SetString(const std::string& key, std::string_view value) {
    SetString(Platform::PrefsStore::Default(), key, value);
}

}  // namespace Quillmere::Helpers
