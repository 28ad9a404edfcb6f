#pragma once
#include <string>

namespace Platform {
// A fresh GUID in its hyphenated 36-character text form (lower case).
std::string NewGuid();
// A fresh GUID as 32 hex digits without hyphens.
std::string NewGuidDigits();
}  // namespace Platform
