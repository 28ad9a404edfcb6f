/*
 * Offers a back-key press to a sorted list of handlers until one consumes it, unless a busy key is
 * held. Both Append forms end in Insert, which stamps a serial and sorts, and Poll uses that
 * serial to recognise entries while handlers change the list.
 */
#include "screens/EscapeInputHelper.h"

#include <algorithm>

#include "screens/MySceneManager.h"

namespace Quillmere::ScenesManager {

EscapeInputHelper* EscapeInputHelper::Instance() {
    SceneSystem* system = SceneSystem::Instance();
    return system ? &system->Escape() : nullptr;
}

void EscapeInputHelper::Insert(Entry entry) {
    // A handler that is appended again gets a new serial and so moves behind the others of its
    // order.
    entry.serial = ++serial_;
    entries_.push_back(std::move(entry));
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.order != b.order ? a.order < b.order : a.serial < b.serial;
    });
}

void EscapeInputHelper::Append(EscapeHandler* handler, int order, std::string guid) {
    if (!handler) return;
    Remove(handler);
    Insert(Entry{handler, {}, order, std::move(guid), 0});
}

void EscapeInputHelper::Append(std::function<bool()> handler, int order, std::string guid) {
    if (!handler) return;
    if (!guid.empty()) Remove(guid);
    Insert(Entry{nullptr, std::move(handler), order, std::move(guid), 0});
}

void EscapeInputHelper::Remove(EscapeHandler* handler) {
    std::erase_if(entries_, [handler](const Entry& e) { return e.handler && e.handler == handler; });
}

void EscapeInputHelper::Remove(const std::string& guid) {
    // Handlers appended without a guid store an empty one, so matching an empty guid would remove
    // them all.
    if (guid.empty()) return;
    std::erase_if(entries_, [&guid](const Entry& e) { return e.guid == guid; });
}

void EscapeInputHelper::Clear() {
    entries_.clear();
}

void EscapeInputHelper::AppendBusy(const std::string& key) {
    if (!IsBusy(key)) busy_.push_back(key);
}

// Holds are not counted: one removal frees the key, however often it was appended.
void EscapeInputHelper::RemoveBusy(const std::string& key) {
    std::erase(busy_, key);
}

void EscapeInputHelper::ClearBusy() {
    busy_.clear();
}

bool EscapeInputHelper::IsBusy(const std::string& key) const {
    return std::find(busy_.begin(), busy_.end(), key) != busy_.end();
}

bool EscapeInputHelper::Poll(bool backPressedThisFrame) {
    if (!backPressedThisFrame || IsBusying()) return false;
    // A handler may change the list: walk a copy, skipping entries removed meanwhile.
    auto copy = entries_;
    for (const Entry& e : copy) {
        // An entry appended during the walk is not in the copy, so it is first asked at the next
        // press.
        bool stillThere = std::any_of(entries_.begin(), entries_.end(),
                                      [&e](const Entry& x) { return x.serial == e.serial; });
        if (!stillThere) continue;
        bool consumed = e.handler ? e.handler->OnEscape() : (e.fn && e.fn());
        if (consumed) return true;
    }
    return false;
}

}  // namespace Quillmere::ScenesManager
