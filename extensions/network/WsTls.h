// WsTls: the client side of TLS for one "wss://" connection, run over bytes
// in memory: the connection hands it what the network brought and sends
// what it has pending. The peer's certificate is checked against the
// configured bundle alone, and its name against the URL's host.
#pragma once

#include <openssl/ssl.h>

#include <cstddef>
#include <string>
#include <vector>

namespace engine::extension {

class WsTls {
public:
    WsTls() = default;
    ~WsTls();
    WsTls(const WsTls&) = delete;
    WsTls& operator=(const WsTls&) = delete;

    // The context and the session for host; false when the bundle at caFile
    // cannot be read (no certificate to check against).
    bool open(const std::string& host, const std::string& caFile);
    // Starts the handshake: its first message becomes pending.
    bool begin();
    // Bytes from the network; the plaintext they complete is appended.
    // False once the handshake, the peer's certificate or the session failed
    // (an alert, bytes that are no record).
    bool receive(const unsigned char* data, size_t size, std::vector<unsigned char>& plaintext);
    bool established() const { return m_established; }
    // The peer ended its side (close_notify).
    bool peerClosed() const { return m_peerClosed; }

    // Plaintext to send once established; its records become pending.
    bool send(const unsigned char* data, size_t size);
    // Our close_notify, pending.
    void shutdown();
    size_t pending() const;
    // Takes up to max pending bytes into out.
    size_t take(unsigned char* out, size_t max);

private:
    bool failed();

    SSL_CTX* m_context = nullptr;
    SSL* m_ssl = nullptr;
    BIO* m_in = nullptr;  // owned by m_ssl
    BIO* m_out = nullptr; // owned by m_ssl
    bool m_established = false;
    bool m_peerClosed = false;
    bool m_shutdown = false;
};

} // namespace engine::extension
