#include "platform/Guid.h"

#include <uuid/uuid.h>

#include <algorithm>

namespace Platform {

std::string NewGuid() {
    uuid_t id;
    uuid_generate_random(id);
    char text[37];
    uuid_unparse_lower(id, text);
    return std::string(text);
}

std::string NewGuidDigits() {
    std::string s = NewGuid();
    s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
    return s;
}

}  // namespace Platform
