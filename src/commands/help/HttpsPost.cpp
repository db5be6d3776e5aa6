/*
 * Sends one bodiless POST over https with libcurl and hands back either a complete reply or the
 * reason there is none. HttpsPost refuses bad headers and addresses before any network work, then
 * sets up a curl handle and blocks in curl_easy_perform. During that call curl runs the callbacks,
 * which share one Transfer: it collects the body, notes whether the last header ended and carries
 * the caller's abort flag. Afterwards the curl code, Transfer and the last status decide between a
 * reply and a text from Reason.
 */
#include "commands/help/HttpsPost.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace {

std::string LowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool HasControlOrBlank(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        // As signed char a UTF-8 byte such as 0xC3 would be negative and count as below 0x20; as
        // unsigned it is 195 and passes.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool IsHostCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'; }

bool HeadersAreClean(const HttpsRequest& request)
{
    // A CR or LF would end the header line early and send the rest of the text as a further line.
    // A colon inside a name would move the point where the value starts.
    return std::none_of(request.headers.begin(), request.headers.end(), [](const auto& header) {
        const auto breaks = [](const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; };
        return breaks(header.first) || breaks(header.second) || header.first.find(':') != std::string::npos;
    });
}

// curl's global state is made once per process, before the first handle.
void InitialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    bool headerEnded = false; // the blank line after the last reply's header came
    std::string body;
    size_t maxBody = 0;
    bool tooLong = false;
    const std::atomic<bool>* abort = nullptr;
};

size_t TakeBody(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // The test comes before the append, so body never grows past maxBody: with 65536 allowed and
    // 65000 held, a piece of 536 bytes still fits and one of 537 ends the transfer. tooLong lets
    // Reason tell this case from other write errors.
    if (transfer.body.size() + bytes > transfer.maxBody) {
        transfer.tooLong = true;
        return 0; // ends the transfer
    }
    transfer.body.append(data, bytes);
    return bytes;
}

// Each line of each reply's header; a reply whose header never ends (the
// peer closed in it) is no reply, whatever curl makes of it.
size_t TakeHeaderLine(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const std::string line(data, size * count);
    // A followed redirect brings several headers in one transfer, say a 302 and then a 200. Each
    // status line clears the flag, so the blank line after the 302 cannot stand in for a missing
    // one after the 200.
    if (line.rfind("HTTP/", 0) == 0)
        transfer.headerEnded = false;
    else if (line == "\r\n" || line == "\n")
        transfer.headerEnded = true;
    return size * count;
}

// curl calls this repeatedly during the transfer, also while no data arrives, so a stalled server
// does not hold up a stop. A result of 1 makes curl_easy_perform return CURLE_ABORTED_BY_CALLBACK,
// which Reason words as "stopped".
int WatchAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto& transfer = *static_cast<Transfer*>(user);
    return transfer.abort != nullptr && transfer.abort->load() ? 1 : 0;
}

struct CurlFree {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Why a transfer failed, in the words the update check logs.
std::string Reason(CURLcode code, const Transfer& transfer, long status, int maxRedirects, const char* detail)
{
    const std::string more = detail != nullptr && detail[0] != 0 ? std::string(detail) : curl_easy_strerror(code);
    switch (code) {
    case CURLE_ABORTED_BY_CALLBACK: return "stopped";
    case CURLE_TOO_MANY_REDIRECTS: return "more than " + std::to_string(maxRedirects) + " redirects";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM: return "the server's certificate is not trusted (" + more + ")";
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return "cannot connect (" + more + ")";
    case CURLE_OPERATION_TIMEDOUT: return "no complete reply in time (" + more + ")";
    case CURLE_FILESIZE_EXCEEDED: return "the reply's body is longer than " + std::to_string(transfer.maxBody) + " bytes";
    case CURLE_WRITE_ERROR:
        if (transfer.tooLong)
            return "the reply's body is longer than " + std::to_string(transfer.maxBody) + " bytes";
        break;
    case CURLE_UNSUPPORTED_PROTOCOL: // the first address is https: a redirect went elsewhere
        if (status >= 300 && status < 400)
            return "a redirect that is not to an https address (" + more + ")";
        break;
    default: break;
    }
    return more;
}

} // namespace

// out is reset once the scheme and the characters have passed, so after a later failure it may
// hold part of the address; use it only when the result is true.
bool ParseHttpsUrl(const std::string& url, HttpsUrl& out, std::string& error)
{
    const std::string scheme = "https://";
    if (url.size() < scheme.size() || LowerCase(url.substr(0, scheme.size())) != scheme) {
        error = "\"" + url + "\" is not an https address";
        return false;
    }
    if (HasControlOrBlank(url)) {
        error = "the address holds blanks or control characters";
        return false;
    }
    std::string rest = url.substr(scheme.size());
    rest = rest.substr(0, rest.find('#'));
    const size_t pathStart = rest.find_first_of("/?");
    const std::string authority = rest.substr(0, pathStart);
    out = HttpsUrl{};
    out.target = pathStart == std::string::npos ? "/" : rest.substr(pathStart);
    if (out.target[0] == '?')
        out.target = "/" + out.target;
    std::string portText;
    if (!authority.empty() && authority[0] == '[') {
        // For "[::1]:8443" close is 4, the host becomes "::1" and the port text "8443". Without
        // the brackets the literal's own colons could not be told from the one before the port.
        const size_t close = authority.find(']');
        if (close == std::string::npos) {
            error = "the address's host is not closed with ']'";
            return false;
        }
        out.host = authority.substr(1, close - 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty() && after[0] != ':') {
            error = "text after the host";
            return false;
        }
        portText = after.empty() ? "" : after.substr(1);
        const bool hex = std::all_of(out.host.begin(), out.host.end(),
                                     [](char c) { return IsHexDigit(c) || c == ':'; });
        if (!hex || out.host.empty()) {
            error = "the address's host is not an IPv6 literal";
            return false;
        }
    } else {
        // "user@host" fails below on the '@'; "a:b:80" is split at its last colon and fails on the
        // one left in "a:b".
        const size_t colon = authority.rfind(':');
        out.host = authority.substr(0, colon);
        portText = colon == std::string::npos ? "" : authority.substr(colon + 1);
        if (out.host.empty() || !std::all_of(out.host.begin(), out.host.end(), IsHostCharacter)) {
            error = "the address's host \"" + out.host + "\" is not a host name";
            return false;
        }
    }
    // The second test catches a colon with nothing after it, as in "host:", which would otherwise
    // pass with port 443.
    if (!portText.empty() || (authority.size() > 0 && authority.back() == ':')) {
        // Five digits at most keep std::stoi in range: the largest value it can meet is 99999,
        // which the range check then refuses.
        const bool digits = !portText.empty() && portText.size() <= 5
                            && std::all_of(portText.begin(), portText.end(), IsDigit);
        const int port = digits ? std::stoi(portText) : 0;
        if (port < 1 || port > 65535) {
            error = "the address's port is not 1 .. 65535";
            return false;
        }
        out.port = port;
    }
    return true;
}

// Blocks until a reply, a failure, the time-out or the abort flag ends it; a flag passed in must
// outlive the call. received is set only at the end, and each earlier return leaves it false with
// a reason in error.
HttpsResponse HttpsPost(const HttpsRequest& request, const std::atomic<bool>* abort)
{
    HttpsResponse response;
    if (!HeadersAreClean(request)) {
        response.error = "a header holds a line break";
        return response;
    }
    HttpsUrl url;
    if (!ParseHttpsUrl(request.url, url, response.error))
        return response;
    InitialiseCurl();
    const std::unique_ptr<CURL, CurlFree> handle(curl_easy_init());
    if (handle == nullptr) {
        response.error = "the HTTPS client cannot be made";
        return response;
    }
    CURL* curl = handle.get();
    Transfer transfer;
    transfer.maxBody = request.maxBodyBytes;
    transfer.abort = abort;
    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.headers) {
        // On failure curl_slist_append returns null and leaves the old list as it was. Assigning
        // the result straight to list would lose the lines gathered so far, and they could not be
        // freed.
        curl_slist* longer = curl_slist_append(list, (name + ": " + value).c_str());
        if (longer == nullptr) {
            curl_slist_free_all(list);
            response.error = "out of memory";
            return response;
        }
        list = longer;
    }
    const std::unique_ptr<curl_slist, CurlFree> headers(list);
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    // https only, also after a redirect; the certificate must be trusted
    // and name the host (curl's defaults, set here so that no one loses them).
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.trustedCertificatesFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, request.trustedCertificatesFile.c_str());
    // A POST without a body, again after every redirect.
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, 0L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
    // Without this curl would go on with a GET after a 301, 302 or 303.
    curl_easy_setopt(curl, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    // curl takes 0 as no time-out at all, so the shortest limit passed on is 1 ms.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(request.timeoutMs, 1)));
    // Refuses a reply whose announced length is too great before its body is read. TakeBody counts
    // the bytes that really come, which covers a reply without an announced length.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TakeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &TakeHeaderLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &WatchAbort);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // curl's progress callback is off by default; without this line WatchAbort would not run and
    // the abort flag would have no effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // No signals: the check runs on a worker thread of a program that
    // ignores SIGPIPE and handles its own signals.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    char* finalUrl = nullptr;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &finalUrl);
    response.finalUrl = finalUrl != nullptr ? finalUrl : request.url;
    if (code != CURLE_OK) {
        response.error = Reason(code, transfer, status, request.maxRedirects, detail);
        return response;
    }
    if (!transfer.headerEnded) {
        response.error = "the reply's header did not end";
        return response;
    }
    // A status such as 404 or 500 counts as received too; judging it is left to the caller.
    response.received = true;
    response.status = static_cast<int>(status);
    response.body = std::move(transfer.body);
    return response;
}
