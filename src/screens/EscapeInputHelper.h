#pragma once
// EscapeInputHelper: the device's back key. Polled once a frame by the scene system: when no busy key is
// held and the back key went down in this frame, the handlers are asked in ascending `order` until one
// returns true (consumed). Busy keys are held by every running screen effect and while a full-screen
// advertisement shows.
#include <functional>
#include <string>
#include <vector>

namespace Quillmere::ScenesManager {

class EscapeHandler {
  public:
    virtual ~EscapeHandler() = default;
    // True when the back key was consumed.
    virtual bool OnEscape() = 0;
};

class EscapeInputHelper {
  public:
    // The application's helper (the scene system's); null when no scene system exists.
    static EscapeInputHelper* Instance();

    // Replaces an entry of the same handler, then keeps the entries sorted by ascending order (ties in
    // insertion order).
    void Append(EscapeHandler* handler, int order, std::string guid = {});
    // A function handler; its guid (not empty) identifies it for replacing and removing.
    void Append(std::function<bool()> handler, int order, std::string guid);
    void Remove(EscapeHandler* handler);
    void Remove(const std::string& guid);
    void Clear();
    std::size_t Count() const { return entries_.size(); }

    // Ignored when the key is already held.
    void AppendBusy(const std::string& key);
    void RemoveBusy(const std::string& key);
    void ClearBusy();
    bool IsBusying() const { return !busy_.empty(); }
    bool IsBusy(const std::string& key) const;
    const std::vector<std::string>& BusyKeys() const { return busy_; }

    // The frame's poll. True when a handler consumed the key.
    bool Poll(bool backPressedThisFrame);

  private:
    struct Entry {
        EscapeHandler* handler = nullptr;
        std::function<bool()> fn;
        int order = 0;
        std::string guid;
        unsigned long long serial = 0;
    };
    void Insert(Entry entry);
    std::vector<Entry> entries_;
    std::vector<std::string> busy_;
    unsigned long long serial_ = 0;
};

}  // namespace Quillmere::ScenesManager
