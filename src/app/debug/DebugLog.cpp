/*
 * Turns platform log messages into a bounded list of records that the log view copies out through
 * filters. Capture registers a listener, and each message it gets goes through TypeOf into Record,
 * which cuts off a group prefix and then overwrites that group's record or appends a new one. One
 * mutex guards the records, both counters and the listener token. Readers receive copies, so new
 * messages do not disturb a list they hold.
 */
#include "app/debug/DebugLog.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include <fmt/format.h>

#include "platform/PlatformLog.h"

namespace Spades::Debug {

namespace {

constexpr std::string_view kGroupStart = "<group=";

// Kinds are matched by name because LogType has numbers of its own; a value without a case becomes
// a plain Log.
LogType TypeOf(Platform::PlatformLogKind kind) {
    switch (kind) {
        case Platform::PlatformLogKind::Error:
            return LogType::Error;
        case Platform::PlatformLogKind::Assert:
            return LogType::Assert;
        case Platform::PlatformLogKind::Warning:
            return LogType::Warning;
        case Platform::PlatformLogKind::Exception:
            return LogType::Exception;
        case Platform::PlatformLogKind::Log:
            break;
    }
    return LogType::Log;
}

}  // namespace

DebugLog::~DebugLog() {
    // The listener captured this object's address, so it has to be removed before the members go.
    Stop();
}

DebugLog& DebugLog::Shared() {
    static DebugLog log;
    return log;
}

void DebugLog::Capture() {
    // The platform log calls its listeners under its own lock and they take ours, so ours is never held
    // while calling into the platform log.
    if (Capturing()) return;
    const int token = Platform::AddPlatformLogListener(
        [this](const Platform::PlatformLogMessage& m) { Record(TypeOf(m.kind), m.text, m.stackTrace); });
    std::lock_guard lock(mutex_);
    listener_ = token;
}

void DebugLog::Stop() {
    int token = -1;
    {
        std::lock_guard lock(mutex_);
        token = listener_;
        // Token read and reset share one lock, so a second Stop finds -1 and removes nothing.
        listener_ = -1;
    }
    if (token >= 0) Platform::RemovePlatformLogListener(token);
}

bool DebugLog::Capturing() const {
    std::lock_guard lock(mutex_);
    return listener_ >= 0;
}

void DebugLog::Record(LogType type, std::string_view text, std::string_view stackTrace) {
    Record(type, text, stackTrace, LocalTimeNow());
}

void DebugLog::Record(LogType type, std::string_view text, std::string_view stackTrace, std::string now) {
    if (text == kIgnored || stackTrace == kIgnored) return;
    std::string group;
    // "<group=ad>loaded" is split into the group "<group=ad>" and the text "loaded". Without a
    // closing ">" the text stays whole and gets a numbered group.
    if (text.substr(0, kGroupStart.size()) == kGroupStart) {
        const std::size_t end = text.find('>');
        if (end != std::string_view::npos) {
            group = std::string(text.substr(0, end + 1));
            text.remove_prefix(end + 1);
        }
    }
    std::lock_guard lock(mutex_);
    ++version_;
    if (!group.empty()) {
        auto same = std::find_if(records_.begin(), records_.end(),
                                 [&](const DebugInfo& r) { return r.group == group; });
        if (same != records_.end()) {
            // The record keeps its place in the list, so an updated group does not move to the
            // newest end.
            same->condition = std::string(text);
            same->stackTrace = std::string(stackTrace);
            same->type = type;
            same->now = std::move(now);
            return;
        }
    } else {
        // A group of its own that no message can name ("<group=" never starts with a space).
        group = fmt::format(" #{}", nextGroup_++);
    }
    records_.push_back(
        DebugInfo{std::move(group), std::string(text), std::string(stackTrace), type, std::move(now)});
    // Each call adds at most one record, so dropping one is enough: 5001 becomes 5000.
    if (records_.size() > kMaxRecords) records_.erase(records_.begin());
}

void DebugLog::Clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
    ++version_;
}

std::vector<DebugInfo> DebugLog::Records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<DebugInfo> DebugLog::Filtered(int level, std::string_view text) const {
    std::lock_guard lock(mutex_);
    std::vector<DebugInfo> out;
    // Just the condition is searched; a text found only in the stack trace or the group does not
    // match.
    for (const DebugInfo& r : records_)
        if (PassesLevel(r.type, level) && (text.empty() || r.condition.find(text) != std::string::npos))
            out.push_back(r);
    return out;
}

std::uint64_t DebugLog::Version() const {
    std::lock_guard lock(mutex_);
    return version_;
}

bool DebugLog::PassesLevel(LogType type, int level) {
    // A failed assertion counts with the errors: it is never hidden behind the warnings.
    const bool error = type == LogType::Error || type == LogType::Exception || type == LogType::Assert;
    // Numbers outside the three levels still work: 7 acts as errors only, and -1 lets everything
    // through.
    if (level >= kLevelErrors) return error;
    if (level == kLevelWarnings) return error || type == LogType::Warning;
    return true;
}

std::string DebugLog::LocalTimeNow() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    // Fills a tm of our own, since localtime shares one buffer between threads and messages are
    // recorded from any of them.
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace Spades::Debug
