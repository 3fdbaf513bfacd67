// Fuzz target: the WebSocket protocol's reader without a socket. The first
// byte chooses: bit 0 set, the rest is the server's answer to the upgrade
// request (key "dGhlIHNhbXBsZSBub25jZQ==", protocols "chat" and
// "superchat") and, once it is accepted, frames under what it agreed;
// clear, the rest is frames under compression as bits 1 to 3 say (agreed,
// the server's and the client's no context takeover). Bits 4 to 6 give the
// size of the pieces the bytes arrive in. What is read must hold: texts are
// UTF-8, messages keep to the limit, and every message the client's writer
// frames for it reads back the same.
#include "FuzzSupport.h"

#include "network/WsProtocol.h"

#include <algorithm>
#include <vector>

using namespace engine::extension;

namespace {

constexpr size_t kLimit = 1 << 20;

// A client's frame as the server reads it: mask bit and key taken off.
std::vector<unsigned char> unmasked(const std::vector<unsigned char>& clientFrame) {
    const unsigned length = clientFrame[1] & 0x7f;
    const size_t at = 2 + (length == 126 ? 2 : length == 127 ? 8 : 0);
    std::vector<unsigned char> out(clientFrame.begin(), clientFrame.begin() + static_cast<long>(at));
    out[1] &= 0x7f;
    const unsigned char* key = &clientFrame[at];
    for (size_t i = at + 4; i < clientFrame.size(); ++i) {
        out.push_back(clientFrame[i] ^ key[(i - at - 4) & 3]);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const unsigned mode = data[0];
    const size_t piece = size_t{1} << ((mode >> 4) & 7) * 2; // 1 to 16384 bytes
    ++data;
    --size;
    WsNegotiated negotiated;
    if (mode & 1) {
        WsHandshake handshake("dGhlIHNhbXBsZSBub25jZQ==", {"chat", "superchat"});
        size_t used = 0;
        WsHandshake::Result result = WsHandshake::kMore;
        size_t at = 0;
        while (result == WsHandshake::kMore && at < size) {
            const size_t n = std::min(piece, size - at);
            result = handshake.read(data + at, n, &used);
            at += result == WsHandshake::kDone ? used : n;
        }
        if (result != WsHandshake::kDone) {
            return 0;
        }
        negotiated = handshake.negotiated();
        engine::fuzz::require(negotiated.protocol.empty() || negotiated.protocol == "chat" ||
                              negotiated.protocol == "superchat");
        data += at;
        size -= at;
    } else {
        negotiated.deflate = (mode & 2) != 0;
        negotiated.serverNoContextTakeover = (mode & 4) != 0;
        negotiated.clientNoContextTakeover = (mode & 8) != 0;
    }
    WsFrameReader reader(negotiated, kLimit);
    WsFrameWriter writer(negotiated);
    // Reads the writer's frames as the server would.
    WsNegotiated serverSide = negotiated;
    serverSide.serverNoContextTakeover = negotiated.clientNoContextTakeover;
    serverSide.serverMaxWindowBits = negotiated.clientMaxWindowBits;
    WsFrameReader echo(serverSide, kLimit);
    std::vector<WsEvent> events;
    for (size_t at = 0; at < size && !reader.failed() && !reader.closeReceived(); at += piece) {
        events.clear();
        reader.read(data + at, std::min(piece, size - at), events);
        for (const WsEvent& e : events) {
            std::vector<unsigned char> frame;
            if (e.kind == WsEvent::kMessage) {
                engine::fuzz::require(e.payload.size() <= kLimit);
                const auto* bytes = reinterpret_cast<const unsigned char*>(e.payload.data());
                engine::fuzz::require(e.binary || wsValidUtf8(bytes, e.payload.size()));
                engine::fuzz::require(writer.message(e.binary, e.payload.data(), e.payload.size(), frame));
                std::vector<WsEvent> back;
                const std::vector<unsigned char> plain = unmasked(frame);
                engine::fuzz::require(echo.read(plain.data(), plain.size(), back));
                engine::fuzz::require(back.size() == 1 && back[0].payload == e.payload && back[0].binary == e.binary);
            } else if (e.kind == WsEvent::kPing) {
                engine::fuzz::require(e.payload.size() <= 125 && writer.pong(e.payload, frame));
            } else if (e.kind == WsEvent::kClose) {
                engine::fuzz::require(writer.close(e.closeCode, frame));
            }
        }
    }
    if (reader.failed()) {
        const int code = reader.failCode();
        engine::fuzz::require(code == kWsCloseProtocolError || code == kWsCloseInvalidData || code == kWsCloseTooBig);
    }
    return 0;
}
