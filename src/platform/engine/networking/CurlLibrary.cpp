// libcurl, opened the first time the process uses it instead of when the process starts.
//
// libcurl needs some thirty libraries of its own (TLS, Kerberos, LDAP, SSH, IDN ...), and mapping,
// relocating and initialising them was about half of the hub's start before its first line ran,
// while most starts make no transfer before the game runs. The process therefore does not link
// libcurl: the libcurl functions it calls are defined here, and each one opens the library on
// its first call (once, from whichever thread comes first) and forwards to it. Callers keep using
// the plain libcurl API with its compile-time option checks.
//
// When the library cannot be opened, every call fails as libcurl itself fails: the global set-up
// with CURLE_FAILED_INIT, the handle makers with null, and calls given a null handle with the
// code libcurl gives for a bad argument; the reason is logged once.

// The option-type checks of curl.h are macros over curl_easy_setopt and curl_easy_getinfo; here
// these names are the functions themselves.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <dlfcn.h>

#include <cstdarg>
#include <string>

#include "platform/engine/Debug.h"

namespace {

// The library of the ABI the headers describe (libcurl 7 and 8 both carry this name).
constexpr const char* kLibrary = "libcurl.so.4";

#define ORBINA_CURL_FUNCTIONS(X)                                                                             \
    X(curl_global_init)                                                                                      \
    X(curl_easy_init)                                                                                        \
    X(curl_easy_setopt)                                                                                      \
    X(curl_easy_getinfo)                                                                                     \
    X(curl_easy_perform)                                                                                     \
    X(curl_easy_cleanup)                                                                                     \
    X(curl_easy_strerror)                                                                                    \
    X(curl_easy_header)                                                                                      \
    X(curl_slist_append)                                                                                     \
    X(curl_slist_free_all)                                                                                   \
    X(curl_free)                                                                                             \
    X(curl_strequal)                                                                                         \
    X(curl_multi_init)                                                                                       \
    X(curl_multi_add_handle)                                                                                 \
    X(curl_multi_remove_handle)                                                                              \
    X(curl_multi_perform)                                                                                    \
    X(curl_multi_poll)                                                                                       \
    X(curl_multi_wakeup)                                                                                     \
    X(curl_multi_info_read)                                                                                  \
    X(curl_multi_cleanup)                                                                                    \
    X(curl_url)                                                                                              \
    X(curl_url_cleanup)                                                                                      \
    X(curl_url_get)                                                                                          \
    X(curl_url_set)

struct Library {
    bool open = false;
#define ORBINA_CURL_MEMBER(name) decltype(&::name) name = nullptr;
    ORBINA_CURL_FUNCTIONS(ORBINA_CURL_MEMBER)
#undef ORBINA_CURL_MEMBER
};

const Library& Curl() {
    static const Library library = [] {
        Library found;
        // Kept open for the life of the process: handles and its global state live that long.
        void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = dlerror();
            Engine::Debug::LogError(std::string("libcurl could not be opened: ") +
                                    (error ? error : kLibrary));
            return found;
        }
        bool complete = true;
#define ORBINA_CURL_RESOLVE(name)                                                                            \
    found.name = reinterpret_cast<decltype(found.name)>(dlsym(handle, #name));                               \
    complete = complete && found.name != nullptr;
        ORBINA_CURL_FUNCTIONS(ORBINA_CURL_RESOLVE)
#undef ORBINA_CURL_RESOLVE
        if (!complete) {
            Engine::Debug::LogError(std::string("libcurl could not be opened: ") + kLibrary +
                                    " lacks functions this program uses");
            return Library{};
        }
        found.open = true;
        return found;
    }();
    return library;
}

// A function pointer of any type, read from the argument list as the one type it was passed as
// (libcurl reads it back with the type of the option).
using AnyFunction = void (*)();

} // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    const auto& c = Curl();
    return c.open ? c.curl_global_init(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
    const auto& c = Curl();
    return c.open ? c.curl_easy_init() : nullptr;
}

// The value's type follows from the option's number range, as in libcurl's own option table.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    const auto& c = Curl();
    if (!c.open || !curl) {
        return CURLE_BAD_FUNCTION_ARGUMENT;
    }
    va_list args;
    va_start(args, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        code = c.curl_easy_setopt(curl, option, va_arg(args, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        code = c.curl_easy_setopt(curl, option, va_arg(args, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        code = c.curl_easy_setopt(curl, option, va_arg(args, AnyFunction));
    } else if (option < CURLOPTTYPE_BLOB) {
        code = c.curl_easy_setopt(curl, option, va_arg(args, curl_off_t));
    } else {
        code = c.curl_easy_setopt(curl, option, va_arg(args, void*));
    }
    va_end(args);
    return code;
}

// Every kind of information is returned through a pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    const auto& c = Curl();
    if (!c.open || !curl) {
        return CURLE_BAD_FUNCTION_ARGUMENT;
    }
    va_list args;
    va_start(args, info);
    const CURLcode code = c.curl_easy_getinfo(curl, info, va_arg(args, void*));
    va_end(args);
    return code;
}

CURLcode curl_easy_perform(CURL* curl) {
    const auto& c = Curl();
    return c.open && curl ? c.curl_easy_perform(curl) : CURLE_BAD_FUNCTION_ARGUMENT;
}

void curl_easy_cleanup(CURL* curl) {
    const auto& c = Curl();
    if (c.open) {
        c.curl_easy_cleanup(curl);
    }
}

const char* curl_easy_strerror(CURLcode code) {
    const auto& c = Curl();
    return c.open ? c.curl_easy_strerror(code) : "libcurl could not be opened";
}

CURLHcode curl_easy_header(CURL* easy, const char* name, size_t index, unsigned int origin, int request,
                           curl_header** hout) {
    const auto& c = Curl();
    return c.open && easy ? c.curl_easy_header(easy, name, index, origin, request, hout)
                          : CURLHE_BAD_ARGUMENT;
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    const auto& c = Curl();
    return c.open ? c.curl_slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    const auto& c = Curl();
    if (c.open) {
        c.curl_slist_free_all(list);
    }
}

void curl_free(void* p) {
    const auto& c = Curl();
    if (c.open) {
        c.curl_free(p);
    }
}

int curl_strequal(const char* s1, const char* s2) {
    const auto& c = Curl();
    if (c.open) {
        return c.curl_strequal(s1, s2);
    }
    // libcurl's own comparison: ASCII letters without regard to case.
    auto lower = [](unsigned char ch) {
        return ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch;
    };
    for (; *s1 && *s2; ++s1, ++s2) {
        if (lower(static_cast<unsigned char>(*s1)) != lower(static_cast<unsigned char>(*s2))) {
            return 0;
        }
    }
    return *s1 == *s2;
}

CURLM* curl_multi_init() {
    const auto& c = Curl();
    return c.open ? c.curl_multi_init() : nullptr;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
    const auto& c = Curl();
    return c.open && multi ? c.curl_multi_add_handle(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
    const auto& c = Curl();
    return c.open && multi ? c.curl_multi_remove_handle(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    const auto& c = Curl();
    return c.open && multi ? c.curl_multi_perform(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int count, int timeoutMs, int* ret) {
    const auto& c = Curl();
    return c.open && multi ? c.curl_multi_poll(multi, extra, count, timeoutMs, ret) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    const auto& c = Curl();
    return c.open && multi ? c.curl_multi_wakeup(multi) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
    const auto& c = Curl();
    if (c.open && multi) {
        return c.curl_multi_info_read(multi, queued);
    }
    if (queued) {
        *queued = 0;
    }
    return nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    const auto& c = Curl();
    return c.open && multi ? c.curl_multi_cleanup(multi) : CURLM_BAD_HANDLE;
}

CURLU* curl_url() {
    const auto& c = Curl();
    return c.open ? c.curl_url() : nullptr;
}

void curl_url_cleanup(CURLU* url) {
    const auto& c = Curl();
    if (c.open) {
        c.curl_url_cleanup(url);
    }
}

CURLUcode curl_url_get(CURLU* url, CURLUPart what, char** part, unsigned int flags) {
    const auto& c = Curl();
    return c.open && url ? c.curl_url_get(url, what, part, flags) : CURLUE_BAD_HANDLE;
}

CURLUcode curl_url_set(CURLU* url, CURLUPart what, const char* part, unsigned int flags) {
    const auto& c = Curl();
    return c.open && url ? c.curl_url_set(url, what, part, flags) : CURLUE_BAD_HANDLE;
}

} // extern "C"
