// The WebSocket protocol without a socket: the upgrade request, the checks
// of the server's answer, the reader of the server's frames (each row fed
// whole and a byte at a time) and the client's frames.
#include "network/WsProtocol.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace engine::extension;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A frame as a server sends it: first byte as given, the shortest length,
// no mask.
Bytes frame(unsigned first, const std::string& payload) {
    // The high bit (0x80) marks a message's last frame, 0x40 marks compression, and the low four
    // bits are the opcode. So 0x81 is a whole text message, 0xc1 the same compressed, 0x01 the
    // start of a fragmented text and 0x80 its last continuation.
    Bytes out{static_cast<unsigned char>(first)};
    const size_t n = payload.size();
    // The length form follows the payload size: 5 gives the single byte 5, 300 gives 126, 1, 44,
    // and 70000 (0x11170) gives 127 followed by 00 00 00 00 00 01 11 70. unmasked() keeps the same
    // header layout, so a client's frame can be compared with one built here.
    if (n < 126) {
        out.push_back(static_cast<unsigned char>(n));
    } else if (n <= 0xffff) {
        out.insert(out.end(), {126, static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)});
    } else {
        out.push_back(127);
        for (int shift = 56; shift >= 0; shift -= 8) {
            // Widened to 64 bits before the shift, because shifting a 32-bit size_t by 56 would be
            // undefined. The cast to unsigned char then keeps the low eight bits, most significant
            // byte first.
            out.push_back(static_cast<unsigned char>(static_cast<uint64_t>(n) >> shift));
        }
    }
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The left side is taken by value, so the operands stay unchanged and a chain of frames ends up in
// the order written, which is the order the reader gets them.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What one deflate call with the flush makes of the text on the stream.
std::string deflateCall(z_stream& z, const std::string& text, int flush) {
    // deflate is called once and not in a loop, so the buffer must hold the whole output at the
    // first try. The 16 bytes on top of the bound leave room for the empty block that a sync flush
    // adds.
    std::string out(deflateBound(&z, text.size()) + 16, '\0');
    // zlib declares its input pointer without const although deflate just reads through it, hence
    // the cast.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    // avail_out is what deflate left unfilled, so the difference is the number of bytes written.
    out.resize(out.size() - z.avail_out);
    return out;
}

// One message of a raw deflate stream with a sync flush, its empty block's
// tail taken off, as a compressing server sends it; the stream keeps its
// context for the next message.
std::string deflatedOn(z_stream& z, const std::string& text) {
    std::string out = deflateCall(z, text, Z_SYNC_FLUSH);
    // A sync flush ends in an empty stored block whose last four bytes are 00 00 ff ff. The sender
    // drops them and the receiver puts them back before inflating, so a payload that still had
    // them would not be what a server sends.
    out.resize(out.size() - 4);
    return out;
}

// A message deflated on a stream of its own.
std::string deflated(const std::string& text) {
    z_stream z{};
    // Negative window bits ask zlib for raw deflate, without the zlib header and checksum; 15
    // stands for a window of 32768 bytes. The same settings are used for the stream with a kept
    // context further down.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out = deflatedOn(z, text);
    deflateEnd(&z);
    return out;
}

// A message compressed on a stream of its own that ends with a final block,
// as zlib's Z_FINISH ends it, over the dictionary's last 2^bits bytes (the
// messages before it, where the server keeps its context); padded, followed
// by the header byte of an empty stored block, as the compression's own
// example sends it.
std::string finalBlock(const std::string& text, const std::string& dictionary, int bits, bool padded) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -bits, 8, Z_DEFAULT_STRATEGY);
    // A back reference can't reach further than the window, so older text is cut from the front.
    // With 10 bits and a dictionary of 3000 bytes, the 1024 bytes from offset 1976 on are used.
    const size_t window = std::min(dictionary.size(), size_t{1} << bits);
    // With no text before it, the stream starts with an empty window and no dictionary is set.
    if (window > 0) {
        deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data() + dictionary.size() - window),
                             static_cast<uInt>(window));
    }
    // Z_FINISH closes the stream with a block marked final and adds no 00 00 ff ff, so nothing is
    // cut off here, unlike in deflatedOn().
    std::string out = deflateCall(z, text, Z_FINISH);
    deflateEnd(&z);
    if (padded) {
        // The zero byte opens a stored block that is not final; the 00 00 ff ff that the receiver
        // appends are that block's lengths and complete it.
        out.push_back('\0');
    }
    return out;
}

// The events as text: "text(ab)", "binary(3)", "ping(p)", "pong", "close(1000)".
std::string summary(const std::vector<WsEvent>& events) {
    std::string out;
    for (const WsEvent& e : events) {
        // Each event adds some text, so an empty string here means the first event, which gets no
        // space before it.
        out += out.empty() ? "" : " ";
        const std::string payload(e.payload.begin(), e.payload.end());
        switch (e.kind) {
        case WsEvent::kMessage:
            // A binary message shows its size alone, which keeps the expected strings short and
            // printable even for 70000 bytes.
            out += e.binary ? "binary(" + std::to_string(payload.size()) + ")" : "text(" + payload + ")";
            break;
        case WsEvent::kPing: out += "ping(" + payload + ")"; break;
        case WsEvent::kPong: out += "pong"; break;
        // The reason follows the code without a separator: code 4000 with the reason "bye" reads
        // close(4000bye), and a Close without a code reads close(-1).
        case WsEvent::kClose: out += "close(" + std::to_string(e.closeCode) + payload + ")"; break;
        }
    }
    return out;
}

// A client's frame as a server reads it: the mask bit and key taken off,
// the payload unmasked; key receives the key.
Bytes unmasked(const Bytes& clientFrame, Bytes* key = nullptr) {
    // The frame must be complete, with its header and four key bytes, since nothing here checks
    // the length. Nor is the mask bit checked; the writer test does that itself before it calls
    // this.
    Bytes out(clientFrame.begin(), clientFrame.begin() + 2);
    size_t at = 2;
    const unsigned length = clientFrame[1] & 0x7f;
    // The seven length bits say how many more length bytes follow. For a payload of 70000 they
    // hold 127, so eight more are copied, the key starts at offset 10 and the payload at 14.
    const size_t extra = length == 126 ? 2 : length == 127 ? 8 : 0;
    out.insert(out.end(), clientFrame.begin() + 2, clientFrame.begin() + 2 + static_cast<long>(extra));
    at += extra;
    // With the mask bit cleared and the key left out, the result has the form that frame() builds.
    out[1] &= 0x7f;
    const Bytes k(clientFrame.begin() + static_cast<long>(at), clientFrame.begin() + static_cast<long>(at) + 4);
    if (key) {
        *key = k;
    }
    at += 4;
    for (size_t i = at; i < clientFrame.size(); ++i) {
        // The key repeats every four bytes, counted from the start of the payload and not of the
        // frame: payload byte 5 is XORed with k[1].
        out.push_back(clientFrame[i] ^ k[(i - at) & 3]);
    }
    return out;
}

// It lacks the accept header and the blank line that ends an answer, so each row adds its own.
// Being a plain char array, it has to be joined to a std::string, which is why some rows wrap
// their next piece in one.
const char kAnswerHead[] = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";

} // namespace

TEST(WsHandshakeTest, TheRequestOffersWhatTheSocketAsksFor) {
    const std::string key = WsHandshake::newKey();
    EXPECT_EQ(key.size(), 24u); // 16 bytes in base64
    // A key that was fixed, or drawn once and reused, would fail here.
    EXPECT_NE(key, WsHandshake::newKey());
    const std::string request =
        WsHandshake::request("example.test", 8080, false, "/chat?room=1", {"chat", "superchat"}, key);
    // The headers are searched with the line breaks around them, so a match is a whole line and
    // not a piece of a longer one. Their order is left open, except that the GET line carries no
    // leading break.
    for (const std::string& line :
         {std::string("GET /chat?room=1 HTTP/1.1\r\n"), std::string("\r\nHost: example.test:8080\r\n"),
          std::string("\r\nUpgrade: websocket\r\n"), std::string("\r\nConnection: Upgrade\r\n"),
          "\r\nSec-WebSocket-Key: " + key + "\r\n", std::string("\r\nSec-WebSocket-Version: 13\r\n"),
          std::string("\r\nSec-WebSocket-Protocol: chat, superchat\r\n"),
          std::string("\r\nSec-WebSocket-Extensions: permessage-deflate; client_max_window_bits\r\n")}) {
        EXPECT_NE(request.find(line), std::string::npos) << line << " in\n" << request;
    }
    // The blank line ends the request's head; without it a server would go on waiting for headers.
    EXPECT_EQ(request.substr(request.size() - 4), "\r\n\r\n");
    // Port 443 with the flag set is the default port of a secure connection, so Host names no
    // port, whereas 8080 appeared in the request above.
    EXPECT_NE(WsHandshake::request("h", 443, true, "/", {"p"}, key).find("\r\nHost: h\r\n"), std::string::npos);
    // Bytes that would end the request line or a header early make no request.
    EXPECT_EQ(WsHandshake::request("h", 80, false, "/a\r\nX: y", {"p"}, key), "");
    EXPECT_EQ(WsHandshake::request("h", 80, false, "/", {"p\r\nX: y"}, key), "");
    // An empty host leaves nothing to put in the Host header and is turned down with the same
    // empty string.
    EXPECT_EQ(WsHandshake::request("", 80, false, "/", {"p"}, key), "");
    // The protocol's own example.
    EXPECT_EQ(WsHandshake::acceptFor("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WsHandshakeTest, TheAnswerIsCheckedAgainstTheOffer) {
    const std::string key = WsHandshake::newKey();
    const std::string accept = "Sec-WebSocket-Accept: " + WsHandshake::acceptFor(key) + "\r\n";
    // A row holds the server's answer and what must come of it. The fields after done describe the
    // negotiated result and are compared just for rows that succeed, so failing rows leave them at
    // their defaults.
    struct Case {
        const char* name;
        std::string answer;
        bool done;
        const char* protocol = "";
        bool deflate = false;
        bool serverNoContext = false;
        bool clientNoContext = false;
        // 15 is the largest window and what holds when the answer names no window parameter, as in
        // the row with compression and no parameters.
        int serverBits = 15;
        int clientBits = 15;
    } cases[] = {
        {"plain", kAnswerHead + accept + "\r\n", true, "", false, false, false, 15, 15},
        {"an offered protocol", kAnswerHead + accept + "Sec-WebSocket-Protocol: superchat\r\n\r\n", true, "superchat",
         false, false, false, 15, 15},
        {"names in any case, several Connection tokens",
         "HTTP/1.1 101 OK\r\nupgrade: WebSocket\r\nCONNECTION: keep-alive, upgrade\r\n" + accept + "\r\n", true, "",
         false, false, false, 15, 15},
        {"compression with its parameters",
         kAnswerHead + accept +
             "Sec-WebSocket-Extensions: permessage-deflate; server_no_context_takeover;"
             " client_no_context_takeover; server_max_window_bits=10; client_max_window_bits=\"12\"\r\n\r\n",
         true, "", true, true, true, 10, 12},
        {"compression, no parameters", kAnswerHead + accept + "Sec-WebSocket-Extensions: permessage-deflate\r\n\r\n",
         true, "", true, false, false, 15, 15},
        {"bad accept key",
         kAnswerHead + std::string("Sec-WebSocket-Accept: ") + WsHandshake::acceptFor(key + "x") + "\r\n\r\n", false},
        {"no accept key", kAnswerHead + std::string("\r\n"), false},
        {"not 101", "HTTP/1.1 200 OK\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + accept + "\r\n", false},
        {"another upgrade", "HTTP/1.1 101 OK\r\nUpgrade: h2c\r\nConnection: Upgrade\r\n" + accept + "\r\n", false},
        {"no Connection upgrade", "HTTP/1.1 101 OK\r\nUpgrade: websocket\r\nConnection: close\r\n" + accept + "\r\n",
         false},
        {"unoffered protocol", kAnswerHead + accept + "Sec-WebSocket-Protocol: other\r\n\r\n", false},
        {"two protocols", kAnswerHead + accept + "Sec-WebSocket-Protocol: chat\r\nSec-WebSocket-Protocol: chat\r\n\r\n",
         false},
        {"unoffered extension", kAnswerHead + accept + "Sec-WebSocket-Extensions: x-other\r\n\r\n", false},
        {"compression twice",
         kAnswerHead + accept + "Sec-WebSocket-Extensions: permessage-deflate, permessage-deflate\r\n\r\n", false},
        {"window bits without a value",
         kAnswerHead + accept + "Sec-WebSocket-Extensions: permessage-deflate; client_max_window_bits\r\n\r\n", false},
        {"window bits out of range",
         kAnswerHead + accept + "Sec-WebSocket-Extensions: permessage-deflate; server_max_window_bits=16\r\n\r\n",
         false},
        {"window bits with a leading zero",
         kAnswerHead + accept + "Sec-WebSocket-Extensions: permessage-deflate; server_max_window_bits=09\r\n\r\n",
         false},
        {"a parameter twice",
         kAnswerHead + accept +
             "Sec-WebSocket-Extensions: permessage-deflate; server_no_context_takeover;"
             " server_no_context_takeover\r\n\r\n",
         false},
        {"an unknown parameter", kAnswerHead + accept + "Sec-WebSocket-Extensions: permessage-deflate; level=9\r\n\r\n",
         false},
        {"a folded header", kAnswerHead + accept + "X-Note: a\r\n b\r\n\r\n", false},
    };
    for (const Case& c : cases) {
        // Both protocols are offered, so the row that answers superchat passes and the one that
        // answers other fails. A new handshake per row keeps one answer's state out of the next.
        WsHandshake handshake(key, {"chat", "superchat"});
        // The answer, then a frame that is not the answer's.
        const Bytes input = bytesOf(c.answer) + frame(0x81, "hi");
        size_t used = 0;
        const WsHandshake::Result result = handshake.read(input.data(), input.size(), &used);
        EXPECT_EQ(result, c.done ? WsHandshake::kDone : WsHandshake::kFailed) << c.name;
        // A row that failed, as expected or not, has no negotiated values worth comparing.
        if (!c.done || result != WsHandshake::kDone) {
            continue;
        }
        // The four bytes of the "hi" frame must be left unused: they belong to the frame reader,
        // and a server may send them in the same packet as its answer.
        EXPECT_EQ(used, c.answer.size()) << c.name;
        const WsNegotiated& n = handshake.negotiated();
        EXPECT_EQ(n.protocol, c.protocol) << c.name;
        EXPECT_EQ(n.deflate, c.deflate) << c.name;
        EXPECT_EQ(n.serverNoContextTakeover, c.serverNoContext) << c.name;
        EXPECT_EQ(n.clientNoContextTakeover, c.clientNoContext) << c.name;
        EXPECT_EQ(n.serverMaxWindowBits, c.serverBits) << c.name;
        EXPECT_EQ(n.clientMaxWindowBits, c.clientBits) << c.name;
    }
}

TEST(WsHandshakeTest, TheAnswerArrivesInPiecesAndIsBounded) {
    const std::string key = WsHandshake::newKey();
    // The parentheses make the accept header a std::string first; kAnswerHead and a literal are
    // two arrays and can't be added.
    const std::string answer = kAnswerHead + ("Sec-WebSocket-Accept: " + WsHandshake::acceptFor(key)) + "\r\n\r\n";
    const Bytes input = bytesOf(answer) + frame(0x81, "hi");
    WsHandshake handshake(key, {"chat"});
    size_t used = 0;
    size_t at = 0;
    WsHandshake::Result result = WsHandshake::kMore;
    while (result == WsHandshake::kMore && at < input.size()) {
        // One byte per call makes the handshake keep the unfinished answer itself between calls.
        result = handshake.read(&input[at], 1, &used);
        ++at;
    }
    EXPECT_EQ(result, WsHandshake::kDone);
    // The answer is done at its very last byte, neither earlier nor after a byte of the frame
    // behind it.
    EXPECT_EQ(at, answer.size());
    // used counts the bytes taken from the latest call's input, not the sum over the calls, so it
    // is 1 here.
    EXPECT_EQ(used, 1u);

    // An answer that never ends is cut at the bound.
    WsHandshake endless(key, {"chat"});
    // Each such line is 1013 bytes long: 11 for the name and separator, 1000 of padding and 2 for
    // the line break.
    const Bytes header = bytesOf("X-Padding: " + std::string(1000, 'a') + "\r\n");
    Bytes head = bytesOf(kAnswerHead);
    result = endless.read(head.data(), head.size(), &used);
    size_t total = head.size();
    // The loop has its own limit at four times the bound, so a handshake that accepted endless
    // headers would end as a failed check and not as a test that hangs.
    while (result == WsHandshake::kMore && total < 4 * WsHandshake::kMaxAnswerBytes) {
        result = endless.read(header.data(), header.size(), &used);
        total += header.size();
    }
    EXPECT_EQ(result, WsHandshake::kFailed);
    // The read that crosses the bound must be the one that fails, so the total can go past it by
    // at most one header line.
    EXPECT_LE(total, WsHandshake::kMaxAnswerBytes + header.size());
}

TEST(WsFrameReaderTest, FramesGiveMessagesControlFramesOrAFailure) {
    // It inflates to 1 MiB, sixteen times its row's limit of 64 KiB, so the limit has to be
    // applied to the inflated size and not to the small frame.
    const std::string bomb = deflated(std::string(1 << 20, '\0')); // a few hundred bytes
    // Close payloads begin with the code, high byte first: 0x0fa0 is 4000 and 0x03e8 is 1000. The
    // reason "bye" is a separate string because b is a hex digit and would otherwise join the
    // escape before it.
    struct Case {
        const char* name;
        Bytes input;
        // Compared just for rows whose failCode is 0; a failing row is checked for its code and
        // for the absence of messages.
        const char* events;
        int failCode; // 0: none
        bool deflate = false;
        // It applies to the message and not to a single frame: with a limit of 8, two fragments of
        // 5 bytes fail although each would fit. The row with a payload of 70000 raises it, as the
        // default is 65536.
        size_t limit = 1 << 16;
    } cases[] = {
        {"text and binary", frame(0x81, "hello") + frame(0x82, std::string("\0\1", 2)), "text(hello) binary(2)", 0},
        {"fragments with a ping between them answered", frame(0x01, "ab") + frame(0x89, "p") + frame(0x80, "cd"),
         "ping(p) text(abcd)", 0},
        {"a pong is ignored", frame(0x8a, "x") + frame(0x81, "a"), "text(a)", 0},
        {"a character split between fragments", frame(0x01, "\xc3") + frame(0x80, "\xa9"), "text(\xc3\xa9)", 0},
        {"16-bit and 64-bit lengths", frame(0x82, std::string(300, 'x')) + frame(0x82, std::string(70000, 'y')),
         "binary(300) binary(70000)", 0, false, 1 << 17},
        {"close with a code and reason; nothing after it is read",
         frame(0x88, std::string("\x0f\xa0") + "bye") + frame(0x81, "late"), "close(4000bye)", 0},
        {"close without a code", frame(0x88, ""), "close(-1)", 0},
        {"masked, key 0", Bytes{0x81, 0x85, 0, 0, 0, 0} + bytesOf("hello"), "", kWsCloseProtocolError},
        {"masked, another key", Bytes{0x81, 0x82, 1, 2, 3, 4, 'h' ^ 1, 'i' ^ 2}, "", kWsCloseProtocolError},
        {"reserved bit 2", frame(0xa1, "x"), "", kWsCloseProtocolError},
        {"reserved bit 1 without compression", frame(0xc1, "x"), "", kWsCloseProtocolError},
        {"reserved opcode", frame(0x83, "x") + frame(0x81, "after"), "", kWsCloseProtocolError},
        {"reserved control opcode", frame(0x8b, ""), "", kWsCloseProtocolError},
        {"control frame over 125 bytes", frame(0x89, std::string(126, 'p')), "", kWsCloseProtocolError},
        {"fragmented control frame", frame(0x09, "p"), "", kWsCloseProtocolError},
        {"continuation with no message", frame(0x80, "xy"), "", kWsCloseProtocolError},
        {"a new message inside one", frame(0x01, "ab") + frame(0x81, "cd"), "", kWsCloseProtocolError},
        {"invalid UTF-8 text", frame(0x81, "\xff\xfe"), "", kWsCloseInvalidData},
        {"a surrogate in UTF-8", frame(0x81, "\xed\xa0\x80"), "", kWsCloseInvalidData},
        {"64-bit length with the top bit", Bytes{0x82, 127, 0x80, 0, 0, 0, 0, 0, 0, 1, 0}, "", kWsCloseProtocolError},
        {"a length not in its shortest form", Bytes{0x82, 126, 0, 5, 1, 2, 3, 4, 5}, "", kWsCloseProtocolError},
        {"close of one byte", frame(0x88, "\x03"), "", kWsCloseProtocolError},
        {"close with a code never sent", frame(0x88, "\x03\xed"), "", kWsCloseProtocolError}, // 1005
        {"close with an invalid reason", frame(0x88, "\x03\xe8\xff"), "", kWsCloseInvalidData},
        {"a message over the limit", frame(0x01, "abcde") + frame(0x80, "fghij"), "", kWsCloseTooBig, false, 8},
        {"a compressed message", frame(0xc1, deflated("hello hello hello")), "text(hello hello hello)", 0, true},
        {"an uncompressed message where compression was agreed", frame(0x81, "plain"), "text(plain)", 0, true},
        {"compression marked on a continuation", frame(0x41, deflated("ab")) + frame(0xc0, ""), "",
         kWsCloseProtocolError, true},
        {"inflated past the limit", frame(0xc2, bomb), "", kWsCloseTooBig, true, 1 << 16},
        {"not deflate data", frame(0xc1, "\xff\xff\xff\xff"), "", kWsCloseProtocolError, true},
        {"empty compressed messages, with no byte or the one of an empty block",
         frame(0xc1, "") + frame(0xc1, std::string(1, '\0')) + frame(0xc1, deflated("after")),
         "text() text() text(after)", 0, true},
    };
    for (const Case& c : cases) {
        WsNegotiated negotiated;
        negotiated.deflate = c.deflate;
        for (bool byByte : {false, true}) {
            // Each pass gets a reader of its own, since a half-read message, a failure or a Close
            // would otherwise carry over.
            WsFrameReader reader(negotiated, c.limit);
            std::vector<WsEvent> events;
            if (byByte) {
                for (unsigned char b : c.input) {
                    // The bytes keep coming after a failure or a Close, and the result is not
                    // looked at. The reader must therefore hold its state by itself: the "after"
                    // frame behind a reserved opcode and the "late" one behind a Close must give
                    // no event.
                    reader.read(&b, 1, events);
                }
            } else {
                reader.read(c.input.data(), c.input.size(), events);
            }
            const std::string how = std::string(c.name) + (byByte ? ", a byte at a time" : "");
            EXPECT_EQ(reader.failCode(), c.failCode) << how;
            if (c.failCode == 0) {
                EXPECT_EQ(summary(events), c.events) << how;
            } else {
                // No message of the failing frame's is handed over.
                for (const WsEvent& e : events) {
                    EXPECT_NE(e.kind, WsEvent::kMessage) << how;
                }
            }
        }
    }
}

TEST(WsFrameReaderTest, CompressedMessagesKeepOrDropTheContextAsAgreed) {
    // The second message refers back to the first: only a reader that keeps
    // the context reads it.
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The stream is captured by reference, so both calls work on one window and the order of the
    // calls is the order in which the messages must be read.
    auto next = [&z](const std::string& text) { return deflatedOn(z, text); };
    const std::string text = "the same sentence, twice over";
    const std::string first = next(text);
    const std::string second = next(text); // mostly a reference to the first
    const Bytes input = frame(0xc1, first) + frame(0xc1, second);
    deflateEnd(&z);
    WsNegotiated negotiated;
    negotiated.deflate = true;
    WsFrameReader keeping(negotiated, 1 << 16);
    std::vector<WsEvent> events;
    EXPECT_TRUE(keeping.read(input.data(), input.size(), events));
    EXPECT_EQ(summary(events), "text(" + text + ") text(" + text + ")");

    // The server made both messages with its context kept, so a reader told otherwise starts the
    // second with an empty window.
    negotiated.serverNoContextTakeover = true;
    WsFrameReader dropping(negotiated, 1 << 16);
    events.clear();
    dropping.read(input.data(), input.size(), events);
    // The first message refers to nothing before it and is still read. The second points back to
    // text that the reader has dropped, which makes it invalid deflate data and a protocol error.
    EXPECT_EQ(summary(events), "text(" + text + ")");
    EXPECT_EQ(dropping.failCode(), kWsCloseProtocolError);
}

TEST(WsFrameReaderTest, MessagesEndingWithAFinalBlockKeepTheirOrderAndTheContext) {
    // A hundred messages, each on a stream that a final block ends; where
    // the context is kept each refers back to the ones before. Every tenth
    // comes in two fragments, and message 50 is two such streams, the
    // second over the window of the first.
    struct Case {
        bool kept;
        bool padded;
        int bits;
    } cases[] = {{true, false, 15}, {true, true, 15}, {false, false, 15}, {false, true, 15}, {true, false, 10}};
    for (const Case& c : cases) {
        WsNegotiated negotiated;
        negotiated.deflate = true;
        negotiated.serverNoContextTakeover = !c.kept;
        negotiated.serverMaxWindowBits = c.bits;
        Bytes input;
        // All the plain text sent so far, from which the dictionaries are cut. The hundred texts
        // come to 5690 bytes: a 15-bit window holds them all, while a 10-bit one of 1024 bytes has
        // to let the oldest go.
        std::string history;
        size_t messageStart = 0;
        std::string expected;
        // Only a message's last stream can be padded: the byte begins a block.
        auto pack = [&](const std::string& text, bool last) {
            // With the context kept the dictionary is the whole history. With it dropped it starts
            // at the current message, so it is empty for a message of one stream and holds the
            // first 20 characters for the second stream of message 50.
            std::string packed = finalBlock(text, history.substr(c.kept ? 0 : messageStart), c.bits, c.padded && last);
            // Added after the packing, or the text would be part of its own dictionary and refer
            // to bytes the reader doesn't have yet.
            history += text;
            return packed;
        };
        for (int i = 0; i < 100; ++i) {
            const std::string text = std::to_string(i) + " a sentence that every message repeats, again and again";
            // Has to be noted before pack() adds to the history, as it marks where this message's
            // own text begins.
            messageStart = history.size();
            std::string packed;
            if (i == 50) {
                packed = pack(text.substr(0, 20), false);
                packed += pack(text.substr(20), true);
            } else {
                packed = pack(text, true);
            }
            // Messages 9, 19 and so on up to 99 are split after their third byte, in the middle of
            // the deflate data. The compression bit stands on the first fragment alone (0x41); the
            // continuation is a plain 0x80.
            if (i % 10 == 9) {
                input = input + frame(0x41, packed.substr(0, 3)) + frame(0x80, packed.substr(3));
            } else {
                input = input + frame(0xc1, packed);
            }
            // Written in the form summary() gives, with a space before each message but the first.
            expected += (i ? " text(" : "text(") + text + ")";
        }
        const std::string name = std::string(c.kept ? "context kept" : "context dropped") +
                                 (c.padded ? ", padded" : "") + ", window bits " + std::to_string(c.bits);
        for (bool byByte : {false, true}) {
            WsFrameReader reader(negotiated, 1 << 16);
            std::vector<WsEvent> events;
            if (byByte) {
                for (unsigned char b : input) {
                    reader.read(&b, 1, events);
                }
            } else {
                reader.read(input.data(), input.size(), events);
            }
            EXPECT_EQ(reader.failCode(), 0) << name << (byByte ? ", a byte at a time" : "");
            EXPECT_EQ(summary(events), expected) << name << (byByte ? ", a byte at a time" : "");
        }
    }
}

TEST(WsFrameWriterTest, EveryFrameIsMaskedWithAFreshKeyAndCompressedAsAgreed) {
    WsNegotiated plain;
    WsFrameWriter writer(plain);
    Bytes first;
    Bytes second;
    ASSERT_TRUE(writer.message(false, "hello", 5, first));
    // The payload goes in as a pointer and a length, so the zero byte at its start doesn't end it.
    ASSERT_TRUE(writer.message(true, "\0\1\2", 3, second));
    Bytes firstKey;
    Bytes secondKey;
    EXPECT_EQ(first[1] & 0x80, 0x80);
    // Once unmasked, the client's frame must match byte for byte what frame() builds, which also
    // checks that the length is in its shortest form.
    EXPECT_EQ(unmasked(first, &firstKey), frame(0x81, "hello"));
    EXPECT_EQ(unmasked(second, &secondKey), frame(0x82, std::string("\0\1\2", 3)));
    EXPECT_NE(firstKey, secondKey);
    Bytes big;
    // 70000 is past 0xffff, so this frame needs the eight-byte length.
    ASSERT_TRUE(writer.message(true, std::string(70000, 'z').data(), 70000, big));
    EXPECT_EQ(unmasked(big), frame(0x82, std::string(70000, 'z')));

    // The Close: the code given, or none.
    Bytes close;
    ASSERT_TRUE(writer.close(kWsCloseNormal, close));
    // 0x03e8 is 1000, the normal closure code, sent high byte first.
    EXPECT_EQ(unmasked(close), frame(0x88, "\x03\xe8"));
    // Emptied so that nothing of the Close before can take part in the next comparison.
    close.clear();
    ASSERT_TRUE(writer.close(-1, close));
    EXPECT_EQ(unmasked(close), frame(0x88, ""));
    Bytes pong;
    ASSERT_TRUE(writer.pong({'p', 'q'}, pong));
    EXPECT_EQ(unmasked(pong), frame(0x8a, "pq"));

    // Compressed, with the context kept (the second message costs less) or
    // dropped; a reader of the server's side reads them back.
    const std::string text = "a message that the compressor shortens, a message";
    for (bool noContext : {false, true}) {
        WsNegotiated deflate;
        deflate.deflate = true;
        deflate.clientNoContextTakeover = noContext;
        // The reader goes by the server's flag, while the frames it gets here were made under the
        // client's. Both must agree, or the reader would drop a context that the second message
        // refers to.
        deflate.serverNoContextTakeover = noContext; // the reader below stands for the server
        WsFrameWriter packing(deflate);
        Bytes one;
        Bytes two;
        ASSERT_TRUE(packing.message(false, text.data(), text.size(), one));
        // The same text on the same writer, so the sizes of the two frames show whether the second
        // could refer back to the first.
        ASSERT_TRUE(packing.message(false, text.data(), text.size(), two));
        EXPECT_EQ(one[0], 0xc1) << noContext; // compressed: the first reserved bit
        if (noContext) {
            // Both start from an empty window and compress to the same length; just the mask key,
            // and so the masked bytes, differ.
            EXPECT_EQ(one.size(), two.size());
        } else {
            EXPECT_LT(two.size(), one.size());
        }
        WsFrameReader reader(deflate, 1 << 16);
        std::vector<WsEvent> events;
        // The masks come off first because the reader refuses a masked frame as a protocol error.
        // The frames stay in the order they were written, which a kept context depends on.
        const Bytes both = unmasked(one) + unmasked(two);
        EXPECT_TRUE(reader.read(both.data(), both.size(), events)) << noContext;
        EXPECT_EQ(summary(events), "text(" + text + ") text(" + text + ")") << noContext;
    }
}
