#pragma once
// A bodiless HTTPS POST request through libcurl: the server's certificate
// is verified against the trusted certificates (the system's, or one file)
// and must name the host; redirects are followed (as POSTs) to https
// addresses only; the whole exchange is bounded by the request's time-out
// and ends early when the abort flag is set; the body is read up to a fixed
// size, so a forged or endless reply ends as a failure, never as a hang.
// curl takes a proxy from the environment (https_proxy, no_proxy) as other
// programs of the user do, and writes its sockets without SIGPIPE.
#include <atomic>
#include <string>
#include <utility>
#include <vector>

struct HttpsUrl {
    std::string host;   // a name or an IPv4/IPv6 literal (without brackets)
    int port = 443;
    std::string target; // path and query, at least "/"
};

// Only "https://host[:port][/path]"; false with the reason in error for
// anything else (another scheme, user information, a bad port, blanks or
// control characters).
bool ParseHttpsUrl(const std::string& url, HttpsUrl& out, std::string& error);

struct HttpsRequest {
    std::string url;
    // Extra header lines in order; values must already be free of control
    // characters (names and values with CR or LF are refused).
    std::vector<std::pair<std::string, std::string>> headers;
    std::string trustedCertificatesFile; // empty: the system's certificates
    int timeoutMs = 15000;               // the whole exchange, redirects included
    int maxRedirects = 5;
    size_t maxBodyBytes = 64 * 1024;
};

struct HttpsResponse {
    bool received = false; // a complete reply came
    int status = 0;
    std::string body;
    std::string error;     // why nothing (complete) came
    std::string finalUrl;  // after redirects
};

HttpsResponse HttpsPost(const HttpsRequest& request, const std::atomic<bool>* abort = nullptr);
