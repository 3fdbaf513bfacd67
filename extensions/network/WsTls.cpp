// TLS over memory buffers for a WebSocket connection whose socket the
// library runs as a raw one.
#include "network/WsTls.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

namespace engine::extension {

namespace {

bool isAddressLiteral(const std::string& host) {
    unsigned char address[16];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

} // namespace

WsTls::~WsTls() {
    if (m_ssl) {
        SSL_free(m_ssl);
    }
    if (m_context) {
        SSL_CTX_free(m_context);
    }
    // What a failed call left in this thread's error queue goes with it.
    ERR_clear_error();
}

bool WsTls::failed() {
    ERR_clear_error();
    return false;
}

bool WsTls::open(const std::string& host, const std::string& caFile) {
    m_context = SSL_CTX_new(TLS_client_method());
    if (!m_context) {
        return failed();
    }
    SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION);
    // The configured bundle alone: not the system's default paths.
    if (caFile.empty() || SSL_CTX_load_verify_locations(m_context, caFile.c_str(), nullptr) != 1) {
        return failed();
    }
    SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
    m_ssl = SSL_new(m_context);
    if (!m_ssl) {
        return failed();
    }
    m_in = BIO_new(BIO_s_mem());
    m_out = BIO_new(BIO_s_mem());
    if (!m_in || !m_out) {
        BIO_free(m_in);
        BIO_free(m_out);
        m_in = m_out = nullptr;
        return failed();
    }
    // An empty input buffer means "wait for more", not the end of the stream.
    BIO_set_mem_eof_return(m_in, -1);
    SSL_set_bio(m_ssl, m_in, m_out);
    SSL_set_connect_state(m_ssl);
    SSL_set_hostflags(m_ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (SSL_set1_host(m_ssl, host.c_str()) != 1) {
        return failed();
    }
    // The server name goes in the hello for names, never for addresses.
    if (!isAddressLiteral(host) && SSL_set_tlsext_host_name(m_ssl, host.c_str()) != 1) {
        return failed();
    }
    return true;
}

bool WsTls::begin() {
    const int result = SSL_do_handshake(m_ssl);
    if (result == 1) {
        m_established = true;
        return true;
    }
    if (SSL_get_error(m_ssl, result) == SSL_ERROR_WANT_READ) {
        return true;
    }
    return failed();
}

bool WsTls::receive(const unsigned char* data, size_t size, std::vector<unsigned char>& plaintext) {
    if (size > 0 && BIO_write(m_in, data, static_cast<int>(size)) != static_cast<int>(size)) {
        return failed();
    }
    if (!m_established) {
        const int result = SSL_do_handshake(m_ssl);
        if (result != 1) {
            return SSL_get_error(m_ssl, result) == SSL_ERROR_WANT_READ ? true : failed();
        }
        m_established = true;
    }
    unsigned char buffer[16384];
    while (!m_peerClosed) {
        const int n = SSL_read(m_ssl, buffer, sizeof(buffer));
        if (n > 0) {
            plaintext.insert(plaintext.end(), buffer, buffer + n);
            continue;
        }
        const int error = SSL_get_error(m_ssl, n);
        if (error == SSL_ERROR_WANT_READ) {
            break;
        }
        if (error == SSL_ERROR_ZERO_RETURN) {
            m_peerClosed = true;
            break;
        }
        return failed();
    }
    return true;
}

bool WsTls::send(const unsigned char* data, size_t size) {
    if (!m_established || m_shutdown) {
        return false;
    }
    // The output buffer grows as needed: the write takes everything.
    return size == 0 || SSL_write(m_ssl, data, static_cast<int>(size)) == static_cast<int>(size) || failed();
}

void WsTls::shutdown() {
    if (m_established && !m_shutdown) {
        m_shutdown = true;
        if (SSL_shutdown(m_ssl) < 0) {
            ERR_clear_error();
        }
    }
}

size_t WsTls::pending() const { return m_out ? BIO_ctrl_pending(m_out) : 0; }

size_t WsTls::take(unsigned char* out, size_t max) {
    if (!m_out || max == 0) {
        return 0;
    }
    const int n = BIO_read(m_out, out, static_cast<int>(max));
    return n > 0 ? static_cast<size_t>(n) : 0;
}

} // namespace engine::extension
