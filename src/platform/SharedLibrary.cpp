/*
 * Opens a library on the first call that asks for it and serves symbol addresses from the handle
 * kept, which is null until a load succeeds.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace Platform {

SharedLibrary::SharedLibrary(std::vector<std::string> names) : names_(std::move(names)) {}

SharedLibrary::~SharedLibrary() = default;

bool SharedLibrary::Open(std::string* error) {
    std::call_once(once_, [this] {
        for (const std::string& name : names_) {
            // RTLD_LOCAL keeps the library's symbols out of the lookups of libraries loaded later,
            // so they are reached through Symbol.
            handle_ = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
            if (handle_) return;
            const char* why = ::dlerror();
            error_ += (error_.empty() ? "" : "; ") + std::string(why ? why : name + ": cannot be loaded");
        }
        if (names_.empty()) error_ = "no library named";
    });
    if (!handle_ && error) *error = error_;
    return handle_ != nullptr;
}

void* SharedLibrary::Symbol(const char* name) const {
    return handle_ ? ::dlsym(handle_, name) : nullptr;
}

}  // namespace Platform
