// WsProtocol: the client's side of the WebSocket protocol over a byte
// stream, with no transport in it: the upgrade request and the check of its
// answer, the reader of the server's frames (whole messages, control frames,
// per-message compression, the failures that end a connection) and the
// writer of the client's frames (masked, compressed when agreed). The
// connection (WsConnection) moves the bytes; the tests and a fuzz target
// drive these directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::extension {

// What the server's answer agreed to.
struct WsNegotiated {
    std::string protocol; // empty when the server chose none
    bool deflate = false;
    bool serverNoContextTakeover = false;
    bool clientNoContextTakeover = false;
    int serverMaxWindowBits = 15;
    int clientMaxWindowBits = 15;
};

// Close codes the client sends when it fails a connection.
enum WsCloseCode : int {
    kWsCloseNormal = 1000,
    kWsCloseProtocolError = 1002,
    kWsCloseInvalidData = 1007,
    kWsCloseTooBig = 1009,
};

// The upgrade request and the reader of its answer.
class WsHandshake {
public:
    // Sec-WebSocket-Key: base64 of 16 random bytes; empty when the random
    // generator fails.
    static std::string newKey();
    // base64(SHA-1(key + the protocol's GUID)).
    static std::string acceptFor(const std::string& key);
    // The GET request for path on host:port; empty when host or path hold
    // bytes a request line or header cannot carry.
    static std::string request(const std::string& host, int port, bool tls, const std::string& path,
                               const std::vector<std::string>& protocols, const std::string& key);

    WsHandshake(std::string key, std::vector<std::string> offeredProtocols);

    enum Result { kMore, kDone, kFailed };
    // Reads the server's answer; once kDone, *used says how many of these
    // bytes were the answer's (the rest are frames).
    Result read(const unsigned char* data, size_t size, size_t* used);
    const WsNegotiated& negotiated() const { return m_negotiated; }

    // The largest answer read.
    static constexpr size_t kMaxAnswerBytes = 16384;

private:
    bool check(const std::string& head);
    bool checkExtensions(const std::string& value);

    std::string m_key;
    std::vector<std::string> m_offered;
    std::string m_head;
    Result m_result = kMore;
    WsNegotiated m_negotiated;
};

// One thing the server sent: a whole message, or a control frame.
struct WsEvent {
    enum Kind { kMessage, kPing, kPong, kClose };
    Kind kind = kMessage;
    bool binary = false;
    std::vector<char> payload; // a Close's: its reason
    int closeCode = -1;        // a Close's code; -1 when it carried none
};

// Reads the server's frames after the answer. A failure is final: the
// connection is to be failed with failCode().
class WsFrameReader {
public:
    WsFrameReader(const WsNegotiated& negotiated, size_t maxMessageBytes);
    ~WsFrameReader();
    WsFrameReader(const WsFrameReader&) = delete;
    WsFrameReader& operator=(const WsFrameReader&) = delete;

    // Appends what the bytes complete to events; false once failed. After a
    // Close nothing more is read.
    bool read(const unsigned char* data, size_t size, std::vector<WsEvent>& events);
    bool failed() const { return m_failCode != 0; }
    int failCode() const { return m_failCode; }
    bool closeReceived() const { return m_closeReceived; }

private:
    struct Inflater;
    bool fail(int code);
    bool headerDone(std::vector<WsEvent>& events);
    bool payload(const unsigned char* data, size_t size);
    bool frameDone(std::vector<WsEvent>& events);
    bool inflate(const unsigned char* data, size_t size);

    const WsNegotiated m_negotiated;
    const size_t m_maxMessageBytes;
    int m_failCode = 0;
    bool m_closeReceived = false;

    // The frame being read.
    unsigned char m_header[14];
    size_t m_headerHave = 0;
    bool m_inPayload = false;
    bool m_fin = false;
    int m_opcode = 0;
    uint64_t m_remaining = 0;
    std::vector<char> m_control;

    // The message being read.
    bool m_inMessage = false;
    bool m_messageBinary = false;
    bool m_messageCompressed = false;
    std::vector<char> m_message;
    std::unique_ptr<Inflater> m_inflater;
};

// Makes the client's frames, each masked with a fresh random key.
class WsFrameWriter {
public:
    explicit WsFrameWriter(const WsNegotiated& negotiated);
    ~WsFrameWriter();
    WsFrameWriter(const WsFrameWriter&) = delete;
    WsFrameWriter& operator=(const WsFrameWriter&) = delete;

    // Each appends one frame to out; false when no random key could be made
    // or compression failed.
    bool message(bool binary, const char* data, size_t size, std::vector<unsigned char>& out);
    bool pong(const std::vector<char>& payload, std::vector<unsigned char>& out);
    // code -1: a Close without a code.
    bool close(int code, std::vector<unsigned char>& out);

    // A frame as the client sends it (fin, one opcode, masked with key).
    static void frame(int opcode, bool rsv1, const unsigned char* data, size_t size, const unsigned char key[4],
                      std::vector<unsigned char>& out);

private:
    struct Deflater;
    bool masked(int opcode, bool rsv1, const unsigned char* data, size_t size, std::vector<unsigned char>& out);

    const WsNegotiated m_negotiated;
    std::unique_ptr<Deflater> m_deflater;
};

// Whether the bytes are well-formed UTF-8.
bool wsValidUtf8(const unsigned char* data, size_t size);

} // namespace engine::extension
