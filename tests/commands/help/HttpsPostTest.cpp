// The update check's HTTPS request against a loopback server with its own
// certificate: what is sent, what is verified, and how forged or endless
// replies end.
#include "commands/help/HttpsPost.h"

#include "ConnectProxy.h"
#include "TlsTestServer.h"

#include <gtest/gtest.h>

using helptest::Reply;
using helptest::Script;
using helptest::TlsTestServer;

namespace {

// The starting request for most tests here: it trusts exactly the certificate the given server
// wrote, so verification succeeds unless a test swaps the file, the names or the host. That file
// belongs to the server, so the server has to stay alive until the request has ended.
HttpsRequest To(const TlsTestServer& server, const std::string& path = "/version.txt")
{
    HttpsRequest request;
    request.url = server.Url(path);
    request.trustedCertificatesFile = server.CertificateFile();
    request.timeoutMs = 5000;
    return request;
}

} // namespace

TEST(HttpsUrl, OnlyHttpsAddressesWithAPlainHost)
{
    HttpsUrl url;
    std::string error;
    ASSERT_TRUE(ParseHttpsUrl("https://www.example.org/version.txt", url, error)) << error;
    EXPECT_EQ(url.host, "www.example.org");
    EXPECT_EQ(url.port, 443);
    EXPECT_EQ(url.target, "/version.txt");
    // The scheme is matched without regard to case, the given port replaces the default 443, a
    // missing path becomes "/" in front of the query, and the fragment is dropped.
    ASSERT_TRUE(ParseHttpsUrl("HTTPS://127.0.0.1:8443?x=1#part", url, error)) << error;
    EXPECT_EQ(url.host, "127.0.0.1");
    EXPECT_EQ(url.port, 8443);
    EXPECT_EQ(url.target, "/?x=1");
    // The brackets only separate an IPv6 address from the port; url.host holds it without them.
    ASSERT_TRUE(ParseHttpsUrl("https://[::1]:9/", url, error)) << error;
    EXPECT_EQ(url.host, "::1");
    EXPECT_EQ(url.port, 9);

    // Ports 0 and 65536 lie just outside the valid range 1 to 65535. Blanks and line breaks in the
    // path are refused because the target goes into the request line, where "\r\nX: y" would
    // become a header line of its own.
    for (const char* bad : {"http://www.example.org/version.txt", "file:///etc/passwd", "https://", "https:///x",
                            "https://user@host/", "https://host:0/", "https://host:65536/", "https://host:x/",
                            "https://host:/", "https://ho st/", "https://host/a b", "https://host/\r\nX: y",
                            "https://[::1/", "https://[zz]/", "https://host_name/", "ftp://host/"})
        EXPECT_FALSE(ParseHttpsUrl(bad, url, error)) << bad;
}

TEST(HttpsPost, SendsAPostWithTheHeaderLinesInOrderAndReadsTheBody)
{
    TlsTestServer server({{Reply(200, "Korvander Lumo 2018.09.17")}});
    HttpsRequest request = To(server);
    request.headers = {{"Pc-Ver", "v"}, {"Pc-Ser", "0"}, {"Pc-Os", "Linux (64 bit)"}};
    const HttpsResponse response = HttpsPost(request);
    ASSERT_TRUE(response.received) << response.error;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "Korvander Lumo 2018.09.17");
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& sent = requests[0];
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the request begins with this line.
    EXPECT_EQ(sent.rfind("POST /version.txt HTTP/1.1\r\n", 0), 0u) << sent;
    EXPECT_NE(sent.find("Content-Length: 0\r\n"), std::string::npos);
    // The leading line break in each search makes it match a whole header line, not a piece of
    // another value, and the positions found then show the order.
    const size_t ver = sent.find("\r\nPc-Ver: v\r\n");
    const size_t ser = sent.find("\r\nPc-Ser: 0\r\n");
    const size_t os = sent.find("\r\nPc-Os: Linux (64 bit)\r\n");
    EXPECT_TRUE(ver != std::string::npos && ver < ser && ser < os) << sent;
}

TEST(HttpsPost, HeaderValuesWithLineBreaksAreNeverSent)
{
    TlsTestServer server({{Reply(200, "x")}});
    HttpsRequest request = To(server);
    // Sent as it is, this value would end its line early and "X-Injected: 1" would arrive as a
    // separate header, so the request has to fail with an error that names the cause.
    request.headers = {{"Pc-Os", "Linux\r\nX-Injected: 1"}};
    const HttpsResponse response = HttpsPost(request);
    EXPECT_FALSE(response.received);
    EXPECT_NE(response.error.find("line break"), std::string::npos);
}

TEST(HttpsPost, BodiesByLengthByChunksAndUntilTheClose)
{
    // One script answers each of the three requests below, in this order. In the first, chunk
    // sizes are hexadecimal: 5 covers "Korva", 0B covers the 11 characters "nder Lumo 2", the
    // extension ";x=1" is ignored and size 0 ends the body.
    TlsTestServer server({
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nKorva\r\n0B;x=1\r\nnder Lumo 2\r\n0\r\n\r\n"},
        {"HTTP/1.0 200 OK\r\n\r\nuntil the end"},
        {Reply(404, "not here")},
    });
    HttpsResponse response = HttpsPost(To(server));
    ASSERT_TRUE(response.received) << response.error;
    EXPECT_EQ(response.body, "Korvander Lumo 2");
    // This reply gives neither a length nor chunks, so its body ends where the server closes the
    // connection.
    response = HttpsPost(To(server));
    ASSERT_TRUE(response.received) << response.error;
    EXPECT_EQ(response.body, "until the end");
    response = HttpsPost(To(server));
    ASSERT_TRUE(response.received) << response.error;
    // An error status still counts as received: that flag tells that a complete reply came, and
    // judging the status is left to the caller.
    EXPECT_EQ(response.status, 404);
}

TEST(HttpsPost, RedirectsAreFollowedToHttpsOnlyAndAtMostFiveTimes)
{
    {
        // The Location has no host, so the second request goes to the same server, and it is again
        // a POST.
        TlsTestServer server({{Reply(302, "", "Location: /moved.txt\r\n")}, {Reply(200, "here")}});
        const HttpsResponse response = HttpsPost(To(server));
        ASSERT_TRUE(response.received) << response.error;
        EXPECT_EQ(response.body, "here");
        ASSERT_EQ(server.Requests().size(), 2u);
        EXPECT_EQ(server.Requests()[1].rfind("POST /moved.txt HTTP/1.1", 0), 0u);
    }
    {
        // The first request and five followed redirects make six connections. The seventh script
        // is a spare: a client that followed once too often would get an answer and show up in the
        // count.
        std::vector<Script> loop(7, Script{Reply(301, "", "Location: /again\r\n")});
        TlsTestServer server(loop);
        const HttpsResponse response = HttpsPost(To(server));
        EXPECT_FALSE(response.received);
        EXPECT_NE(response.error.find("more than 5 redirects"), std::string::npos) << response.error;
        EXPECT_EQ(server.Requests().size(), 6u);
    }
    {
        TlsTestServer server({{Reply(307, "", "Location: http://127.0.0.1/plain\r\n")}});
        const HttpsResponse response = HttpsPost(To(server));
        EXPECT_FALSE(response.received);
        EXPECT_NE(response.error.find("not to an https address"), std::string::npos) << response.error;
    }
}

TEST(HttpsPost, TheCertificateMustBeTrustedAndNameTheHost)
{
    {
        TlsTestServer server({{Reply(200, "x")}});
        // With no scripts its thread ends at once, but the constructor has already written a
        // certificate, which is all this case needs.
        TlsTestServer other({});
        HttpsRequest request = To(server);
        request.trustedCertificatesFile = other.CertificateFile(); // another server's certificate
        const HttpsResponse response = HttpsPost(request);
        EXPECT_FALSE(response.received);
        EXPECT_NE(response.error.find("not trusted"), std::string::npos) << response.error;
    }
    {
        TlsTestServer server({{Reply(200, "x")}}, "DNS:update.example.org"); // names another host
        const HttpsResponse response = HttpsPost(To(server));
        EXPECT_FALSE(response.received);
        EXPECT_NE(response.error.find("not trusted"), std::string::npos) << response.error;
    }
    {
        // The counterpart: the certificate names localhost and no address, so the URL has to say
        // localhost too.
        TlsTestServer server({{Reply(200, "by name")}}, "DNS:localhost");
        HttpsRequest request = To(server);
        request.url = server.Url("/version.txt", "localhost");
        const HttpsResponse response = HttpsPost(request);
        ASSERT_TRUE(response.received) << response.error;
        EXPECT_EQ(response.body, "by name");
    }
}

TEST(HttpsPost, ForgedAndEndlessRepliesEndAsFailures)
{
    // The third case closes after 5 of 10 announced bytes, and "zz" in the fourth is no
    // hexadecimal chunk size. The last two keep the connection open, so nothing but the client's
    // own timeout can end them.
    const Script cases[] = {
        {"HTTP/1.1 200 OK\r\nX: " + std::string(20000, 'a')}, // a header without end
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nx"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"},
        {"HTTP/1.1 200 OK\r\n\r\n" + std::string(70000, 'b')}, // longer than the body limit
        {"SSH-2.0-nonsense\r\n\r\n"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\npartial", true}, // then silence
        {"", true},                                                     // no reply at all
    };
    for (const Script& script : cases) {
        // A server hands out its scripts one per connection, so each case gets a server of its
        // own.
        TlsTestServer server({script});
        HttpsRequest request = To(server);
        request.timeoutMs = 500;
        const HttpsResponse response = HttpsPost(request);
        // The first 60 characters identify the case without printing a reply of 70000.
        EXPECT_FALSE(response.received) << script.reply.substr(0, 60);
        EXPECT_FALSE(response.error.empty());
    }
}

TEST(HttpsPost, TheAbortFlagEndsTheWait)
{
    TlsTestServer server({{"", true}});
    std::atomic<bool> abort{false};
    HttpsRequest request = To(server);
    // The timeout is twice the 30 seconds allowed below, so a pass can't come from the timeout
    // running out.
    request.timeoutMs = 60000;
    const auto started = std::chrono::steady_clock::now();
    std::thread stopper([&] {
        // The server records a request once it has read the header, so the flag is raised while
        // the client waits for the reply and not while it still connects.
        while (server.Requests().empty()) // the request is out; the reply never comes
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        abort = true;
    });
    const HttpsResponse response = HttpsPost(request, &abort);
    // The thread uses server and abort by reference and has to end before they go out of scope.
    stopper.join();
    EXPECT_EQ(response.error, "stopped");
    EXPECT_FALSE(response.received);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)); // far from the minute
}

TEST(HttpsPost, NobodyListeningIsAFailure)
{
    int port = 0;
    {
        // This server serves only to find a free port: its destructor closes the listening socket,
        // and the later connection attempt finds nobody there.
        TlsTestServer gone({});
        port = gone.Port();
    }
    HttpsRequest request;
    request.url = "https://127.0.0.1:" + std::to_string(port) + "/version.txt";
    request.timeoutMs = 2000;
    const HttpsResponse response = HttpsPost(request);
    EXPECT_FALSE(response.received);
    EXPECT_NE(response.error.find("cannot connect"), std::string::npos) << response.error;
}

// The user's proxy setting (https_proxy, as other programs read it) is
// taken: the request goes through the proxy's tunnel, and the certificate
// is still checked end to end.
TEST(HttpsPost, TheUsersProxySettingIsTaken)
{
    TlsTestServer server({{Reply(200, "through the proxy")}});
    helptest::ConnectProxy proxy;
    ::setenv("https_proxy", proxy.Url().c_str(), 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    const HttpsResponse response = HttpsPost(To(server));
    ::unsetenv("https_proxy");
    ASSERT_TRUE(response.received) << response.error;
    EXPECT_EQ(response.body, "through the proxy");
    // The proxy is told the server's host and port but not the path, which travels inside the
    // encrypted tunnel.
    EXPECT_EQ(proxy.RequestLine(), "CONNECT 127.0.0.1:" + std::to_string(server.Port()) + " HTTP/1.1");
}
