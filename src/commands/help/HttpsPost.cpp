#include "commands/help/HttpsPost.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSliceMs = 100;
constexpr size_t kMaxHeaderBytes = 16 * 1024;

struct Deadline {
    Clock::time_point end;
    const std::atomic<bool>* abort;

    bool Aborted() const { return abort != nullptr && abort->load(); }
    int SliceMs() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(left, 0, kSliceMs));
    }
    bool Over() const { return Aborted() || Clock::now() >= end; }
};

std::string LowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool HasControlOrBlank(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool IsHostCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'; }

std::string OpenSslError()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return "connection closed";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// Waits until fd can be read (or written) within the current slice; false
// once the deadline passed or the abort flag is set.
bool WaitSocket(int fd, bool forWrite, const Deadline& deadline)
{
    for (;;) {
        if (deadline.Over())
            return false;
        pollfd wait{fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
        const int ready = ::poll(&wait, 1, deadline.SliceMs());
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

struct SocketCloser {
    int fd = -1;
    ~SocketCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

int ConnectTcp(const HttpsUrl& url, const Deadline& deadline, std::string& error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int looked = ::getaddrinfo(url.host.c_str(), std::to_string(url.port).c_str(), &hints, &found);
    if (looked != 0) {
        error = "cannot find " + url.host + ": " + ::gai_strerror(looked);
        return -1;
    }
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, ::freeaddrinfo);
    error = "cannot connect to " + url.host;
    for (const addrinfo* a = found; a != nullptr && !deadline.Over(); a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0)
            return fd;
        if (errno == EINPROGRESS && WaitSocket(fd, true, deadline)) {
            int problem = 0;
            socklen_t size = sizeof problem;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &problem, &size) == 0 && problem == 0)
                return fd;
            error = "cannot connect to " + url.host + ": " + std::strerror(problem);
        }
        ::close(fd);
    }
    return -1;
}

// One TLS connection; every operation waits for the socket in slices.
class TlsStream {
public:
    ~TlsStream()
    {
        if (ssl != nullptr)
            SSL_free(ssl);
        if (context != nullptr)
            SSL_CTX_free(context);
    }

    bool Open(const HttpsUrl& url, const std::string& trustFile, const Deadline& deadline, std::string& error)
    {
        socket.fd = ConnectTcp(url, deadline, error);
        if (socket.fd < 0)
            return false;
        context = SSL_CTX_new(TLS_client_method());
        if (context == nullptr)
            return Fail(error, "TLS is not available: ");
        SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        const bool trusted = trustFile.empty() ? SSL_CTX_set_default_verify_paths(context) == 1
                                               : SSL_CTX_load_verify_locations(context, trustFile.c_str(), nullptr) == 1;
        if (!trusted)
            return Fail(error, "cannot read the trusted certificates: ");
        ssl = SSL_new(context);
        if (ssl == nullptr || SSL_set_fd(ssl, socket.fd) != 1)
            return Fail(error, "TLS is not available: ");
        if (!NameTheHost(url.host))
            return Fail(error, "cannot check the host name: ");
        for (;;) {
            const int done = SSL_connect(ssl);
            if (done == 1)
                break;
            if (!WaitFor(done, deadline)) {
                const long verified = SSL_get_verify_result(ssl);
                if (verified != X509_V_OK) {
                    error = std::string("the server's certificate is not trusted: ")
                            + X509_verify_cert_error_string(verified);
                    return false;
                }
                return Fail(error, deadline.Over() ? "no TLS handshake in time: " : "TLS handshake failed: ");
            }
        }
        return true;
    }

    bool WriteAll(const std::string& bytes, const Deadline& deadline)
    {
        size_t written = 0;
        while (written < bytes.size()) {
            const int sent = SSL_write(ssl, bytes.data() + written, static_cast<int>(bytes.size() - written));
            if (sent > 0)
                written += static_cast<size_t>(sent);
            else if (!WaitFor(sent, deadline))
                return false;
        }
        return true;
    }

    // Appends what arrives; 1 when bytes came, 0 at the end of the stream,
    // -1 on a failure or when the time is over.
    int ReadSome(std::string& into, const Deadline& deadline)
    {
        char buffer[4096];
        for (;;) {
            const int got = SSL_read(ssl, buffer, sizeof buffer);
            if (got > 0) {
                into.append(buffer, static_cast<size_t>(got));
                return 1;
            }
            const int kind = SSL_get_error(ssl, got);
            if (kind == SSL_ERROR_ZERO_RETURN || (kind == SSL_ERROR_SYSCALL && ERR_peek_error() == 0))
                return 0; // closed (a peer that skips the TLS close counts as closed)
            if (!WaitFor(got, deadline))
                return -1;
        }
    }

private:
    bool NameTheHost(const std::string& host)
    {
        unsigned char address[16];
        const bool literal = ::inet_pton(AF_INET, host.c_str(), address) == 1
                             || ::inet_pton(AF_INET6, host.c_str(), address) == 1;
        if (literal)
            return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1;
        SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        return SSL_set1_host(ssl, host.c_str()) == 1 && SSL_set_tlsext_host_name(ssl, host.c_str()) == 1;
    }

    // After an operation that did not complete: waits for what it needs.
    bool WaitFor(int result, const Deadline& deadline)
    {
        switch (SSL_get_error(ssl, result)) {
        case SSL_ERROR_WANT_READ: return WaitSocket(socket.fd, false, deadline);
        case SSL_ERROR_WANT_WRITE: return WaitSocket(socket.fd, true, deadline);
        default: return false;
        }
    }

    static bool Fail(std::string& error, const std::string& what)
    {
        error = what + OpenSslError();
        return false;
    }

    SocketCloser socket;
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
};

struct Reply {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers; // names in lower case
    std::string body;

    std::string Header(const std::string& name) const
    {
        for (const auto& [key, value] : headers)
            if (key == name)
                return value;
        return {};
    }
};

enum class Parse { NeedMore, Complete, Bad };

bool ParseHead(const std::string& head, Reply& reply)
{
    size_t lineEnd = head.find("\r\n");
    const std::string statusLine = head.substr(0, lineEnd);
    if (statusLine.compare(0, 5, "HTTP/") != 0)
        return false;
    const size_t blank = statusLine.find(' ');
    if (blank == std::string::npos || statusLine.size() < blank + 4)
        return false;
    const std::string code = statusLine.substr(blank + 1, 3);
    if (!std::all_of(code.begin(), code.end(), IsDigit))
        return false;
    reply.status = std::stoi(code);
    while (lineEnd != std::string::npos && lineEnd + 2 < head.size()) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            return false;
        std::string value = line.substr(colon + 1);
        const size_t first = value.find_first_not_of(" \t");
        value = first == std::string::npos ? std::string() : value.substr(first, value.find_last_not_of(" \t") - first + 1);
        reply.headers.emplace_back(LowerCase(line.substr(0, colon)), value);
    }
    return true;
}

// Decodes a chunked body: Complete with the body, NeedMore, or Bad.
Parse DecodeChunked(const std::string& raw, size_t maxBody, std::string& body)
{
    body.clear();
    size_t at = 0;
    for (;;) {
        const size_t lineEnd = raw.find("\r\n", at);
        if (lineEnd == std::string::npos)
            return raw.size() - at > 64 ? Parse::Bad : Parse::NeedMore;
        const std::string sizeText = raw.substr(at, raw.find_first_of(";\r", at) - at);
        if (sizeText.empty() || sizeText.size() > 8 || !std::all_of(sizeText.begin(), sizeText.end(), IsHexDigit))
            return Parse::Bad;
        const size_t size = std::stoul(sizeText, nullptr, 16);
        at = lineEnd + 2;
        if (size == 0)
            return raw.find("\r\n", at) == std::string::npos ? Parse::NeedMore : Parse::Complete;
        if (body.size() + size > maxBody)
            return Parse::Bad;
        if (raw.size() < at + size + 2)
            return Parse::NeedMore;
        if (raw.compare(at + size, 2, "\r\n") != 0)
            return Parse::Bad;
        body.append(raw, at, size);
        at += size + 2;
    }
}

Parse ParseReply(const std::string& raw, bool closed, size_t maxBody, Reply& reply, std::string& error)
{
    const size_t headEnd = raw.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        if (raw.size() > kMaxHeaderBytes || closed) {
            error = raw.size() > kMaxHeaderBytes ? "the reply's header is too long" : "the reply ends in its header";
            return Parse::Bad;
        }
        return Parse::NeedMore;
    }
    reply = Reply{};
    if (headEnd > kMaxHeaderBytes || !ParseHead(raw.substr(0, headEnd), reply)) {
        error = "the reply's header is not HTTP";
        return Parse::Bad;
    }
    const std::string rest = raw.substr(headEnd + 4);
    if (LowerCase(reply.Header("transfer-encoding")).find("chunked") != std::string::npos) {
        const Parse parsed = DecodeChunked(rest, maxBody, reply.body);
        if (parsed == Parse::NeedMore && closed) {
            error = "the reply was cut short";
            return Parse::Bad;
        }
        if (parsed == Parse::Bad)
            error = "the reply's chunks are broken or too long";
        return parsed;
    }
    const std::string length = reply.Header("content-length");
    if (!length.empty()) {
        if (length.size() > 12 || !std::all_of(length.begin(), length.end(), IsDigit)
            || std::stoull(length) > maxBody) {
            error = "the reply's length is not acceptable";
            return Parse::Bad;
        }
        const size_t expected = static_cast<size_t>(std::stoull(length));
        if (rest.size() < expected) {
            if (closed)
                error = "the reply was cut short";
            return closed ? Parse::Bad : Parse::NeedMore;
        }
        reply.body = rest.substr(0, expected);
        return Parse::Complete;
    }
    if (rest.size() > maxBody) {
        error = "the reply is too long";
        return Parse::Bad;
    }
    if (!closed)
        return Parse::NeedMore;
    reply.body = rest;
    return Parse::Complete;
}

std::string RequestText(const HttpsUrl& url, const HttpsRequest& request)
{
    const bool ipv6 = url.host.find(':') != std::string::npos;
    std::string text = "POST " + url.target + " HTTP/1.1\r\nHost: " + (ipv6 ? "[" + url.host + "]" : url.host);
    if (url.port != 443)
        text += ":" + std::to_string(url.port);
    text += "\r\nUser-Agent: Korvander\r\nContent-Length: 0\r\nConnection: close\r\n";
    for (const auto& [name, value] : request.headers)
        text += name + ": " + value + "\r\n";
    return text + "\r\n";
}

bool HeadersAreClean(const HttpsRequest& request)
{
    return std::none_of(request.headers.begin(), request.headers.end(), [](const auto& header) {
        const auto breaks = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
        return header.first.empty() || breaks(header.first) || breaks(header.second)
               || header.first.find(':') != std::string::npos;
    });
}

// One exchange: the reply, or false with error.
bool Exchange(const HttpsUrl& url, const HttpsRequest& request, const Deadline& deadline, Reply& reply,
              std::string& error)
{
    TlsStream stream;
    if (!stream.Open(url, request.trustedCertificatesFile, deadline, error))
        return false;
    if (!stream.WriteAll(RequestText(url, request), deadline)) {
        error = deadline.Aborted() ? "stopped" : "the request could not be sent";
        return false;
    }
    std::string raw;
    for (;;) {
        const int got = stream.ReadSome(raw, deadline);
        if (got < 0) {
            error = deadline.Aborted() ? "stopped" : deadline.Over() ? "no complete reply in time" : "the reply broke off";
            return false;
        }
        const Parse parsed = ParseReply(raw, got == 0, request.maxBodyBytes, reply, error);
        if (parsed == Parse::Complete)
            return true;
        if (parsed == Parse::Bad)
            return false;
    }
}

bool IsRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

} // namespace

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
        const size_t colon = authority.rfind(':');
        out.host = authority.substr(0, colon);
        portText = colon == std::string::npos ? "" : authority.substr(colon + 1);
        if (out.host.empty() || !std::all_of(out.host.begin(), out.host.end(), IsHostCharacter)) {
            error = "the address's host \"" + out.host + "\" is not a host name";
            return false;
        }
    }
    if (!portText.empty() || (authority.size() > 0 && authority.back() == ':')) {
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

HttpsResponse HttpsPost(const HttpsRequest& request, const std::atomic<bool>* abort)
{
    HttpsResponse response;
    const Deadline deadline{Clock::now() + std::chrono::milliseconds(request.timeoutMs), abort};
    if (!HeadersAreClean(request)) {
        response.error = "a header holds a line break";
        return response;
    }
    HttpsUrl url;
    if (!ParseHttpsUrl(request.url, url, response.error))
        return response;
    response.finalUrl = request.url;
    for (int redirects = 0;; ++redirects) {
        Reply reply;
        if (!Exchange(url, request, deadline, reply, response.error))
            return response;
        if (!IsRedirect(reply.status) || reply.Header("location").empty()) {
            response.received = true;
            response.status = reply.status;
            response.body = std::move(reply.body);
            return response;
        }
        if (redirects >= request.maxRedirects) {
            response.error = "more than " + std::to_string(request.maxRedirects) + " redirects";
            return response;
        }
        const std::string location = reply.Header("location");
        if (!location.empty() && location[0] == '/' && (location.size() < 2 || location[1] != '/')) {
            if (HasControlOrBlank(location)) {
                response.error = "a redirect to a broken address";
                return response;
            }
            url.target = location;
            response.finalUrl = "https://" + url.host + ":" + std::to_string(url.port) + location;
        } else if (ParseHttpsUrl(location, url, response.error)) {
            response.finalUrl = location;
        } else {
            response.error = "a redirect that is not to an https address (" + response.error + ")";
            return response;
        }
    }
}
