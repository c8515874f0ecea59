/*
 * Wraps one libcurl easy handle with a fixed set of transfer rules, plus static checks that need
 * no handle. The constructor sets the protocols, redirect limit and certificate checks, and
 * headers are then added one at a time to a list the object owns. During the transfer libcurl
 * calls back before each request, and the callback stops a move from a secure to a plain scheme.
 * It records that refusal, which FailureText reads afterwards to explain the error.
 */
#include "platform/engine/networking/CurlEasy.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "platform/runtime/Exceptions.h"

namespace Engine::Networking {

namespace {

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char p, char c) { return p == std::tolower(static_cast<unsigned char>(c)); });
}

bool IsTokenChar(unsigned char c) {
    return c > 32 && c < 127 && std::strchr("()<>@,;:\\\"/[]?={}", c) == nullptr;
}

bool IsSecureScheme(std::string_view scheme) {
    return StartsWithNoCase(scheme, "https") || StartsWithNoCase(scheme, "ftps");
}

} // namespace

void CurlEasy::GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool CurlEasy::IsAllowedUrl(std::string_view url, const CurlPolicy& policy) {
    if (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")) {
        return true;
    }
    return policy.allowFtp && (StartsWithNoCase(url, "ftp://") || StartsWithNoCase(url, "ftps://"));
}

bool CurlEasy::IsValidHeader(std::string_view name, std::string_view value) {
    // The explicit length 3 keeps the NUL in the searched set; a plain literal would end before
    // it. An empty value passes, an empty name does not.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return IsTokenChar(c); }) &&
           value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool CurlEasy::IsWellFormedUrl(const std::string& url) {
    GlobalInit();
    CURLU* parsed = curl_url();
    if (!parsed) {
        // Without a parser nothing can be judged, so the URL counts as well formed.
        return true;
    }
    // These flags accept a missing scheme and schemes libcurl can't transfer, so only the syntax
    // is tested; IsAllowedUrl judges the scheme.
    const CURLUcode code =
        curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME);
    curl_url_cleanup(parsed);
    return code == CURLUE_OK;
}

CurlEasy::CurlEasy(const std::string& url, const CurlPolicy& policy) {
    GlobalInit();
    easy_ = curl_easy_init();
    if (!easy_) {
        return;
    }
    const char* protocols = policy.allowFtp ? "http,https,ftp,ftps" : "http,https";
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    // A negative limit becomes 0, which turns following off; libcurl would read -1 as unlimited.
    const long hops = std::max(policy.maxRedirects, 0L);
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, hops > 0 ? 1L : 0L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, hops);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    // Called once the connection of each hop stands and before its request is sent.
    curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &CurlEasy::OnPrerequest);
    // libcurl keeps this pointer and the error buffer's, so the object must stay at its address
    // while the handle is in use.
    curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);
}

CurlEasy::~CurlEasy() {
    if (easy_) {
        curl_easy_cleanup(easy_);
    }
    if (headers_) {
        curl_slist_free_all(headers_);
    }
}

int CurlEasy::OnPrerequest(void* data, char*, char*, int, int) {
    auto* self = static_cast<CurlEasy*>(data);
    const char* scheme = nullptr;
    if (curl_easy_getinfo(self->easy_, CURLINFO_SCHEME, &scheme) != CURLE_OK || !scheme) {
        // With an unreadable scheme, the request goes on only if no earlier hop was secure.
        self->downgradeRefused_ = self->secureSeen_;
        return self->secureSeen_ ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
    }
    if (IsSecureScheme(scheme)) {
        self->secureSeen_ = true;
        return CURL_PREREQFUNC_OK;
    }
    // For example, http to https passes and sets secureSeen_; a further hop to http is aborted
    // here.
    if (self->secureSeen_) {
        self->downgradeRefused_ = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

void CurlEasy::AddHeader(const std::string& name, const std::string& value) {
    if (!IsValidHeader(name, value)) {
        throw Runtime::ArgumentException("The request header \"" + name +
                                         "\" is not valid: its name must be a token and neither may hold "
                                         "CR, LF or NUL.");
    }
    AddRawHeader((name + ": " + value).c_str());
}

void CurlEasy::AddRawHeader(const char* line) {
    // libcurl copies the line but not the list, so the list must outlive its use by the handle and
    // is freed after it.
    headers_ = curl_slist_append(headers_, line);
    if (easy_) {
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    }
}

std::string CurlEasy::FailureText(CURLcode code) const {
    // Checked first because the abort's own code would only yield a generic callback message.
    if (downgradeRefused_) {
        return "Redirect from a secure to a plain connection refused";
    }
    std::string text = curl_easy_strerror(code);
    if (errorBuffer_[0] != '\0') {
        text += ": ";
        text += errorBuffer_;
    }
    return text;
}

} // namespace Engine::Networking
