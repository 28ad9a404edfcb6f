#pragma once
// A shared library the game opens when it first needs it instead of at its start. Every library linked
// to the program is loaded and relocated before main, and each one loaded makes every later symbol lookup
// (the program's own, and the GL driver's when the window opens) walk a longer list: the web client and
// the sound mixer bring 38 libraries of their own, which the first screen does not use.
//
//     static Platform::SharedLibrary curl({"libcurl.so.4"});
//     std::string error;
//     if (!curl.Open(&error)) ... error says why ...
//     auto* init = curl.Function<decltype(curl_easy_init)>("curl_easy_init");
#include <mutex>
#include <string>
#include <vector>

namespace Platform {

class SharedLibrary {
  public:
    // The library's file names, tried in order.
    explicit SharedLibrary(std::vector<std::string> names);
    ~SharedLibrary();  // the library stays loaded: its functions may be in use until the end
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads the library once (from any thread; later calls give the first answer). False: it cannot be
    // loaded, and error (when given) says why.
    bool Open(std::string* error = nullptr);
    // The address of a symbol of the opened library; null when it has none (or is not open).
    void* Symbol(const char* name) const;
    template <class F>
    F* Function(const char* name) const {
        return reinterpret_cast<F*>(Symbol(name));
    }
    // Fills one slot of a table of the library's functions; the first name the library lacks is kept in
    // missing, so that a table is filled by a run of calls and checked once after them.
    template <class P>
    void Bind(P& slot, const char* name, std::string& missing) const {
        slot = reinterpret_cast<P>(Symbol(name));
        if (!slot && missing.empty()) missing = name;
    }

  private:
    std::vector<std::string> names_;
    std::once_flag once_;
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace Platform
