/*
 * Answers real TLS connections with scripted bytes, so that a client can be tested against
 * well-formed, broken and silent replies. The constructor writes the certificate, builds the TLS
 * context, listens on a port the system picks and then starts one thread, which takes the scripts
 * in order, one connection at a time. A test passes Url() and CertificateFile() to its client and
 * afterwards reads Requests(), which the thread fills under the lock. The destructor raises stop
 * and joins the thread before it releases the socket and the context that the thread uses.
 */
#pragma once
// A small HTTPS server on 127.0.0.1 for the update check's tests: a fresh
// self-signed certificate (made here, valid for a day, for the names the
// test gives), one scripted reply per connection, and the requests it
// received.
#include "support/TestSupport.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <csignal>
#include <pthread.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace helptest {

// What the server does on a connection.
struct Script {
    // Sent byte for byte, so it may be malformed; when empty, nothing is sent.
    std::string reply;      // sent after the request's header
    // A hanging connection is held until the server is destroyed, so scripts after it get no turn.
    bool hang = false;      // send the reply, then keep the connection open
};

class TlsTestServer {
public:
    // altNames as OpenSSL writes subjectAltName, e.g. "IP:127.0.0.1".
    explicit TlsTestServer(std::vector<Script> scripts, const std::string& altNames = "IP:127.0.0.1,DNS:localhost")
        : scripts(std::move(scripts))
    {
        MakeCertificate(altNames);
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 8);
        // The address was bound with port 0, which makes the system choose a free port;
        // getsockname reads back which one.
        socklen_t size = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        // Started last, because Serve uses the context and the listener. Clients that connect
        // earlier wait in the listen queue.
        thread = std::thread([this] { Serve(); });
    }

    ~TlsTestServer()
    {
        // Idle waiting notices this within about 20 ms, but a read from a silent client can delay
        // the join by up to its 2 second limit.
        stop = true;
        thread.join();
        ::close(listener);
        SSL_CTX_free(context);
    }

    std::string Url(const std::string& path = "/version.txt", const std::string& host = "127.0.0.1") const
    {
        return "https://" + host + ":" + std::to_string(port) + path;
    }
    std::string CertificateFile() const { return certificateFile.getFullPathName().toStdString(); }
    int Port() const { return port; }

    std::vector<std::string> Requests()
    {
        // The copy is made under the lock, so the caller can keep it while the thread adds more.
        const std::lock_guard<std::mutex> held(lock);
        return requests;
    }

private:
    void MakeCertificate(const std::string& altNames)
    {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* certificate = X509_new();
        // The field counts from zero: 2 means X.509 version 3, the version that allows the
        // extensions added below.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 36);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("test server"), -1,
                                   -1, 0);
        // Issuer and subject are the same, and the extensions make it a CA, so a client can use
        // this one file as its trusted root.
        X509_set_issuer_name(certificate, name);
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        X509V3_set_ctx(&v3, certificate, certificate, nullptr, nullptr, 0);
        for (const auto& [id, value] : {std::pair<int, std::string>{NID_subject_alt_name, altNames},
                                        {NID_basic_constraints, "critical,CA:TRUE"},
                                        {NID_key_usage, "critical,digitalSignature,keyCertSign"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &v3, id, value.c_str());
            X509_add_ext(certificate, extension, -1);
            X509_EXTENSION_free(extension);
        }
        // The signature covers the names, the key and the extensions, so it has to come after all
        // of them.
        X509_sign(certificate, key, EVP_sha256());

        FILE* out = std::fopen(certificateFile.getFullPathName().toRawUTF8(), "w");
        PEM_write_X509(out, certificate);
        std::fclose(out);

        context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(context, certificate);
        SSL_CTX_use_PrivateKey(context, key);
        // The context holds its own references to the certificate and the key, so both can be
        // released here.
        X509_free(certificate);
        EVP_PKEY_free(key);
    }

    // Polls in slices of 20 ms instead of blocking in accept; otherwise a test that makes fewer
    // connections than it has scripts would never get past the destructor's join.
    bool WaitReadable(int fd)
    {
        while (!stop) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 20) > 0)
                return true;
        }
        return false;
    }

    void Serve()
    {
        // A client that hangs up before its reply makes the reply's write
        // raise SIGPIPE on this thread: blocked here, it stays pending and
        // goes with the thread instead of ending the test program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        for (const Script& script : scripts) {
            if (!WaitReadable(listener))
                return;
            const int client = ::accept(listener, nullptr, nullptr);
            timeval limit{2, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            SSL* ssl = SSL_new(context);
            SSL_set_fd(ssl, client);
            // A failed handshake, as when the client rejects the certificate, uses up its script
            // and records no request.
            if (SSL_accept(ssl) == 1) {
                std::string request;
                char buffer[4096];
                // Reads up to the blank line that ends the header. If the client closes or stalls
                // first, the part received so far is still recorded.
                while (request.find("\r\n\r\n") == std::string::npos) {
                    const int got = SSL_read(ssl, buffer, sizeof buffer);
                    if (got <= 0)
                        break;
                    request.append(buffer, static_cast<size_t>(got));
                }
                {
                    const std::lock_guard<std::mutex> held(lock);
                    // Recorded before the reply goes out, so a test that has its response also
                    // finds the request.
                    requests.push_back(request);
                }
                if (!script.reply.empty())
                    SSL_write(ssl, script.reply.data(), static_cast<int>(script.reply.size()));
                while (script.hang && !stop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                SSL_shutdown(ssl);
            }
            ERR_clear_error();
            SSL_free(ssl);
            ::close(client);
        }
    }

    std::vector<Script> scripts;
    korvtest::TempDir folder;
    // Initialised from folder, which therefore has to stay declared above it.
    juce::File certificateFile = folder.file("server.pem");
    SSL_CTX* context = nullptr;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::vector<std::string> requests; // guarded by lock
    std::thread thread;
};

// The length is taken from the body. extraHeaders must consist of whole lines, each with its own
// line break, such as "Location: /moved.txt\r\n", because the Connection line follows directly.
inline std::string Reply(int status, const std::string& body, const std::string& extraHeaders = "")
{
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"
           + extraHeaders + "Connection: close\r\n\r\n" + body;
}

} // namespace helptest
