/*
 * Holds one static, non-owning pointer to the current settings; while it is null, reads fall back
 * to a default object built on first use, and scopes nest by saving the previous pointer.
 */
#include "rules/MatchSettings.h"

namespace Spades::Data {

namespace {
MatchSettings* g_current = nullptr;
}

MatchSettings& MatchSettings::Current() {
    static MatchSettings defaults;
    return g_current != nullptr ? *g_current : defaults;
}

void MatchSettings::SetCurrent(MatchSettings* settings) {
    g_current = settings;
}

ScopedMatchSettings::ScopedMatchSettings(MatchSettings& settings) : previous_(g_current) {
    g_current = &settings;
}

ScopedMatchSettings::~ScopedMatchSettings() {
    g_current = previous_;
}

}  // namespace Spades::Data
