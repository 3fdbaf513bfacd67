// The WebSocket protocol of the client over bytes: the upgrade request and
// the check of the answer, the server's frames read into messages and
// control frames, and the client's frames made.
#include "network/WsProtocol.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include "support/Trim.h"
#include "support/base64.h"

#include <algorithm>
#include <cstring>

namespace engine::extension {

namespace {

// The fixed text from the WebSocket standard that acceptFor appends to the key before hashing. A
// conforming server hashes the same text, so any change here makes check refuse its answer.
const char kGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// Folds ASCII letters only and ignores the locale, which is what comparing HTTP names needs; bytes
// from 0x80 up pass through unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// HTTP's optional white space around header values: a space or a tab.
constexpr std::string_view kOptionalWhiteSpace = " \t";

// The elements of a comma-separated header value, trimmed; empty elements
// (which a list may hold) left out.
std::vector<std::string> listElements(const std::string& value, char separator = ',') {
    std::vector<std::string> out;
    size_t start = 0;
    // The test is <= so that a value ending in a separator still yields its last, empty element,
    // and an empty value is looked at once. The loop ends because start becomes size + 1 after the
    // last element.
    while (start <= value.size()) {
        size_t end = value.find(separator, start);
        if (end == std::string::npos) {
            end = value.size();
        }
        std::string element = engine::trimmed(value.substr(start, end - start), kOptionalWhiteSpace);
        // Only comma lists drop empty elements: "a,,b" gives two, while "a;;b" split at ';' gives
        // three. checkExtensions relies on this: parts[0] exists even for odd input, and a stray
        // ';' shows up as an empty parameter, which it refuses.
        if (!element.empty() || separator != ',') {
            out.push_back(element);
        }
        start = end + 1;
    }
    return out;
}

bool isTokenChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    // The lower bound also keeps a zero byte away from strchr, which would match it with the
    // string's terminator.
    return u > 0x20 && u < 0x7f && !std::strchr("()<>@,;:\\\"/[]?={}", c);
}

// A byte a request line or header value cannot carry.
bool unsendable(const std::string& text, bool spaceAllowed) {
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // CR and LF fall under 0x20, so text that passes cannot end its header line early and
        // start another. Bytes from 0x80 up are let through.
        if (u < 0x20 || u == 0x7f || (!spaceAllowed && u == ' ')) {
            return true;
        }
    }
    return false;
}

// A window size as the compression parameters give it: 8 to 15, no
// leading zero.
bool windowBits(const std::string& value, int* bits) {
    // *bits is written only on success, so a refused value leaves the caller's setting as it was.
    // "9" gives 9 and "12" gives 10 + 2; "08", "7" and "16" are refused, and so is an empty value.
    if (value.size() == 1 && value[0] >= '8' && value[0] <= '9') {
        *bits = value[0] - '0';
        return true;
    }
    if (value.size() == 2 && value[0] == '1' && value[1] >= '0' && value[1] <= '5') {
        *bits = 10 + (value[1] - '0');
        return true;
    }
    return false;
}

// Codes a peer may put in a Close frame. 1005 and 1006 stand for "no code" and "connection lost"
// on the receiving side and have no place on the wire, so a frame that carries them is a protocol
// error.
bool validCloseCode(int code) {
    if (code >= 3000 && code <= 4999) {
        return true;
    }
    return code >= 1000 && code <= 1014 && code != 1004 && code != 1005 && code != 1006;
}

} // namespace

// Checks one character at a time: the first byte sets how many bytes follow and which range the
// second may have. E2 82 AC passes with two following bytes; C0, C1, F5 and above, or a following
// byte standing alone, fail as first bytes. Empty input is valid.
bool wsValidUtf8(const unsigned char* data, size_t size) {
    size_t i = 0;
    while (i < size) {
        const unsigned char c = data[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xbf;
        if (c >= 0xc2 && c <= 0xdf) {
            extra = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            extra = 2;
            if (c == 0xe0) {
                low = 0xa0; // no overlong forms
            } else if (c == 0xed) {
                high = 0x9f; // no surrogates
            }
        } else if (c >= 0xf0 && c <= 0xf4) {
            extra = 3;
            if (c == 0xf0) {
                low = 0x90;
            } else if (c == 0xf4) {
                high = 0x8f; // nothing past U+10FFFF
            }
        } else {
            return false;
        }
        // A character cut off by the end of the data is invalid, so callers pass whole text, not
        // pieces. For E2 82 alone, 2 - 0 - 1 = 1 byte is left where 2 are needed.
        if (size - i - 1 < extra) {
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char b = data[i + k];
            // Only the second byte has a narrowed range; the later ones take the full 0x80 to
            // 0xbf.
            const unsigned char lo = k == 1 ? low : 0x80;
            const unsigned char hi = k == 1 ? high : 0xbf;
            if (b < lo || b > hi) {
                return false;
            }
        }
        i += extra + 1;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The handshake.

std::string WsHandshake::newKey() {
    unsigned char bytes[16];
    // Without random bytes the key is empty, which request and check both refuse, so no handshake
    // goes ahead on a predictable key. Sixteen bytes make 24 base64 characters.
    if (RAND_bytes(bytes, sizeof(bytes)) != 1) {
        return {};
    }
    return engine::base64Encode(bytes, sizeof(bytes));
}

// The answer a server must give for key: base64 of the SHA-1 of key and kGuid joined. The 20-byte
// digest makes 28 characters.
std::string WsHandshake::acceptFor(const std::string& key) {
    const std::string joined = key + kGuid;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(joined.data(), joined.size(), digest, &length, EVP_sha1(), nullptr) != 1) {
        return {};
    }
    return engine::base64Encode(digest, length);
}

// Builds the whole upgrade request, or returns an empty string when a part is missing or holds a
// byte that would break the header. The key must be the one given to the WsHandshake that reads
// the answer.
std::string WsHandshake::request(const std::string& host, int port, bool tls, const std::string& path,
                                 const std::vector<std::string>& protocols, const std::string& key) {
    if (host.empty() || key.empty() || unsendable(host, false) || unsendable(path, false)) {
        return {};
    }
    std::string authority = host;
    // The scheme's default port is left out of Host: 443 with TLS gives "host", while 443 without
    // TLS gives "host:443".
    if (port != (tls ? 443 : 80)) {
        authority += ":" + std::to_string(port);
    }
    std::string joined;
    for (const std::string& name : protocols) {
        if (unsendable(name, true)) {
            return {};
        }
        joined += (joined.empty() ? "" : ", ") + name;
    }
    std::string out = "GET " + path + " HTTP/1.1\r\n";
    out += "Host: " + authority + "\r\n";
    out += "Upgrade: websocket\r\n";
    out += "Connection: Upgrade\r\n";
    out += "Sec-WebSocket-Key: " + key + "\r\n";
    out += "Origin: http://" + host + "\r\n";
    if (!joined.empty()) {
        out += "Sec-WebSocket-Protocol: " + joined + "\r\n";
    }
    // client_max_window_bits is offered without a value, which leaves the size to the server; its
    // answer has to name one, or checkExtensions refuses it.
    out += "Sec-WebSocket-Extensions: permessage-deflate; client_max_window_bits\r\n";
    out += "Sec-WebSocket-Version: 13\r\n\r\n";
    return out;
}

WsHandshake::WsHandshake(std::string key, std::vector<std::string> offeredProtocols)
    : m_key(std::move(key)), m_offered(std::move(offeredProtocols)) {}

// Takes the answer in pieces of any size, gathering them in m_head until the blank line arrives.
// *used tells how many bytes of this piece belonged to the answer; the rest are already WebSocket
// frames and must go to the frame reader. Once done or failed, the result stays and nothing more
// is used.
WsHandshake::Result WsHandshake::read(const unsigned char* data, size_t size, size_t* used) {
    *used = 0;
    if (m_result != kMore) {
        return m_result;
    }
    const size_t before = m_head.size();
    // At most one byte over the limit is stored, enough to tell that the answer is too long. The
    // subtraction cannot wrap, since a head over the limit without its end has already failed.
    const size_t take = std::min(size, kMaxAnswerBytes + 1 - before);
    m_head.append(reinterpret_cast<const char*>(data), take);
    // The search steps back three bytes because the blank line may be split between two pieces,
    // such as "\r\n\r" and then "\n".
    const size_t end = m_head.find("\r\n\r\n", before >= 3 ? before - 3 : 0);
    if (end == std::string::npos) {
        if (m_head.size() > kMaxAnswerBytes) {
            m_result = kFailed;
        }
        return m_result;
    }
    // Cuts off frame bytes that came with the answer. With 100 bytes held before and the head
    // ending at 130, *used becomes 30 whatever the size of the piece.
    m_head.resize(end + 4);
    *used = m_head.size() - before;
    m_result = check(m_head) ? kDone : kFailed;
    return m_result;
}

// Accepts the answer only if the status, the upgrade headers, the key's hash, the subprotocol and
// the extensions all fit the request. m_negotiated is filled along the way, so its values count
// only when the result is kDone.
bool WsHandshake::check(const std::string& head) {
    std::vector<std::string> lines;
    // The head ends with two line ends; stopping when only two bytes are left keeps the blank line
    // out of lines. It also means find has a line end to meet on each turn.
    for (size_t start = 0; start + 2 < head.size();) {
        const size_t end = head.find("\r\n", start);
        lines.push_back(head.substr(start, end - start));
        start = end + 2;
    }
    if (lines.empty()) {
        return false;
    }
    const std::string& status = lines[0];
    // "HTTP/1.1 101" is 12 characters, so index 12 is the first one after the code; it must be a
    // space or be absent, which refuses "HTTP/1.1 1011".
    if (status.rfind("HTTP/1.1 101", 0) != 0 || (status.size() > 12 && status[12] != ' ')) {
        return false;
    }
    std::string upgrade;
    std::string connection;
    std::string accept;
    std::string extensions;
    int upgrades = 0;
    int accepts = 0;
    int protocols = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) {
            return false; // also a folded line, which starts with a blank
        }
        const std::string name = line.substr(0, colon);
        if (!std::all_of(name.begin(), name.end(), isTokenChar)) {
            return false;
        }
        const std::string value = engine::trimmed(line.substr(colon + 1), kOptionalWhiteSpace);
        if (equalsNoCase(name, "upgrade")) {
            upgrade = value;
            ++upgrades;
        } else if (equalsNoCase(name, "connection")) {
            // Headers that are lists may be spread over several lines, so their values are joined
            // with commas. Upgrade and the accept value are counted instead, because a second one
            // makes the answer ambiguous.
            connection += (connection.empty() ? "" : ",") + value;
        } else if (equalsNoCase(name, "sec-websocket-accept")) {
            accept = value;
            ++accepts;
        } else if (equalsNoCase(name, "sec-websocket-protocol")) {
            m_negotiated.protocol = value;
            ++protocols;
        } else if (equalsNoCase(name, "sec-websocket-extensions")) {
            extensions += (extensions.empty() ? "" : ",") + value;
        }
    }
    if (upgrades != 1 || !equalsNoCase(upgrade, "websocket")) {
        return false;
    }
    const std::vector<std::string> tokens = listElements(connection);
    if (std::none_of(tokens.begin(), tokens.end(), [](const std::string& t) { return equalsNoCase(t, "upgrade"); })) {
        return false;
    }
    // The hash is compared exactly, as base64 tells upper from lower case. It shows that the
    // server read this very request and is not replaying a stored answer.
    if (accepts != 1 || m_key.empty() || accept != acceptFor(m_key)) {
        return false;
    }
    // A server may choose no subprotocol, but one it names must be among those offered, spelled
    // the same.
    if (protocols > 1 ||
        (protocols == 1 && std::find(m_offered.begin(), m_offered.end(), m_negotiated.protocol) == m_offered.end())) {
        return false;
    }
    return checkExtensions(extensions);
}

bool WsHandshake::checkExtensions(const std::string& value) {
    // Only the offer made: permessage-deflate, once, with the parameters a
    // server may answer it with, each at most once.
    for (const std::string& element : listElements(value)) {
        std::vector<std::string> parts = listElements(element, ';');
        // Testing the flag before it is set is what refuses a second permessage-deflate element.
        if (parts[0] != "permessage-deflate" || m_negotiated.deflate) {
            return false;
        }
        m_negotiated.deflate = true;
        bool seen[4] = {false, false, false, false};
        for (size_t i = 1; i < parts.size(); ++i) {
            const size_t equals = parts[i].find('=');
            const std::string name = engine::trimmed(parts[i].substr(0, equals), kOptionalWhiteSpace);
            std::string param = equals == std::string::npos
                                    ? std::string()
                                    : engine::trimmed(parts[i].substr(equals + 1), kOptionalWhiteSpace);
            // A value may be quoted, so "10" in quotes reads the same as a bare 10.
            if (param.size() >= 2 && param.front() == '"' && param.back() == '"') {
                param = param.substr(1, param.size() - 2);
            }
            const bool hasValue = equals != std::string::npos;
            // which stays -1 for an unknown name, a flag given a value, or a window size missing
            // or out of range; each of these fails the handshake. seen catches a parameter given
            // twice.
            int which = -1;
            if (name == "server_no_context_takeover" && !hasValue) {
                which = 0;
                m_negotiated.serverNoContextTakeover = true;
            } else if (name == "client_no_context_takeover" && !hasValue) {
                which = 1;
                m_negotiated.clientNoContextTakeover = true;
            } else if (name == "server_max_window_bits" && windowBits(param, &m_negotiated.serverMaxWindowBits)) {
                which = 2;
            } else if (name == "client_max_window_bits" && windowBits(param, &m_negotiated.clientMaxWindowBits)) {
                which = 3;
            }
            if (which < 0 || seen[which]) {
                return false;
            }
            seen[which] = true;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// The reader.

struct WsFrameReader::Inflater {
    // zlib's state points back at its z_stream, so an Inflater must stay where it was made; the
    // reader holds it by pointer.
    z_stream stream{};
    bool ready = false;
    // No byte of the current stream read yet: none came, or a final block
    // ended the one before.
    bool fresh = true;
    // Negative bits select raw deflate, without zlib's header and checksum, which is the form
    // WebSocket messages carry.
    explicit Inflater(int bits) { ready = inflateInit2(&stream, -bits) == Z_OK; }
    ~Inflater() {
        if (ready) {
            inflateEnd(&stream);
        }
    }
    // After a final block: what follows starts a new stream, over the window
    // of everything inflated before (the context the server may keep), which
    // a reset alone would drop.
    bool restart() {
        // 32768 bytes, the largest deflate window, so the dictionary fits for any negotiated size.
        unsigned char window[1 << 15];
        uInt length = 0;
        fresh = true;
        // The window has to be copied out before the reset, which forgets it. inflateReset leaves
        // next_in and avail_in alone, so inflate goes on with the rest of its input.
        return inflateGetDictionary(&stream, window, &length) == Z_OK && inflateReset(&stream) == Z_OK &&
               (length == 0 || inflateSetDictionary(&stream, window, length) == Z_OK);
    }
};

WsFrameReader::WsFrameReader(const WsNegotiated& negotiated, size_t maxMessageBytes)
    : m_negotiated(negotiated), m_maxMessageBytes(maxMessageBytes) {}

// Defined here because destroying m_inflater needs the complete Inflater type.
WsFrameReader::~WsFrameReader() = default;

// Returns false so that callers can fail and return in one statement. The code stays set, so later
// calls to read take no bytes and return false again.
bool WsFrameReader::fail(int code) {
    m_failCode = code;
    m_message.clear();
    m_control.clear();
    return false;
}

// Turns bytes into events, with header, payload and message state kept between calls, so a frame
// may be split anywhere. Events of frames finished before a failure remain in events even when the
// result is false. Bytes after the peer's Close are ignored.
bool WsFrameReader::read(const unsigned char* data, size_t size, std::vector<WsEvent>& events) {
    size_t i = 0;
    while (i < size && !failed() && !m_closeReceived) {
        if (!m_inPayload) {
            m_header[m_headerHave++] = data[i++];
            if (m_headerHave < 2) {
                continue;
            }
            if (m_header[1] & 0x80) {
                return fail(kWsCloseProtocolError); // a server never masks its frames
            }
            const unsigned length = m_header[1] & 0x7f;
            // The second byte decides the header's size: 2 bytes for lengths up to 125, 4 for the
            // marker 126, 10 for 127. Until that many are in, the loop only collects.
            const size_t need = 2 + (length == 126 ? 2 : length == 127 ? 8 : 0);
            if (m_headerHave == need && !headerDone(events)) {
                return false;
            }
            continue;
        }
        // The minimum is taken in 64 bits because a frame's announced length may exceed what
        // size_t holds; the result is at most size - i and so fits.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size - i, m_remaining));
        if (!payload(data + i, n)) {
            return false;
        }
        i += n;
        m_remaining -= n;
        if (m_remaining == 0) {
            m_inPayload = false;
            if (!frameDone(events)) {
                return false;
            }
        }
    }
    return !failed();
}

// Checks a complete header and sets up the state that payload and frameDone work from. Control
// frames may come between a message's fragments, so their branch leaves m_message and the
// m_inMessage flag alone.
bool WsFrameReader::headerDone(std::vector<WsEvent>& events) {
    const unsigned char first = m_header[0];
    m_headerHave = 0;
    m_fin = (first & 0x80) != 0;
    const bool rsv1 = (first & 0x40) != 0;
    m_opcode = first & 0x0f;
    if (first & 0x30) {
        return fail(kWsCloseProtocolError); // no extension gives these bits a meaning
    }
    uint64_t length = m_header[1] & 0x7f;
    if (length == 126) {
        // The length is big-endian: 01 2C gives 300. A value under 126 had to be sent in the
        // one-byte form.
        length = (uint64_t{m_header[2]} << 8) | m_header[3];
        if (length < 126) {
            return fail(kWsCloseProtocolError); // not the shortest form
        }
    } else if (length == 127) {
        length = 0;
        for (int k = 0; k < 8; ++k) {
            length = (length << 8) | m_header[2 + k];
        }
        if ((length >> 63) != 0 || length <= 0xffff) {
            return fail(kWsCloseProtocolError);
        }
    }
    if (m_opcode & 0x08) {
        if (m_opcode > 0x0a || !m_fin || length > 125 || rsv1) {
            return fail(kWsCloseProtocolError);
        }
        m_control.clear();
    } else if (m_opcode == 0) {
        if (!m_inMessage || rsv1) {
            return fail(kWsCloseProtocolError); // compression is marked on a message's first frame only
        }
    } else if (m_opcode <= 2) {
        if (m_inMessage || (rsv1 && !m_negotiated.deflate)) {
            return fail(kWsCloseProtocolError);
        }
        m_inMessage = true;
        // Kind and compression are remembered for the whole message, since continuation frames
        // have opcode 0 and an interleaved ping overwrites m_opcode.
        m_messageBinary = m_opcode == 2;
        m_messageCompressed = rsv1;
        m_message.clear();
    } else {
        return fail(kWsCloseProtocolError); // reserved opcode
    }
    // Refuses an oversized message before its payload is read: with a limit of 100 and 60 bytes
    // gathered, a fragment of 41 fails. A compressed frame's length says nothing of its inflated
    // size, so inflate checks that instead.
    if (!(m_opcode & 0x08) && !m_messageCompressed && length > m_maxMessageBytes - m_message.size()) {
        return fail(kWsCloseTooBig);
    }
    m_remaining = length;
    // An empty frame has no payload bytes to bring read to frameDone, so it is finished here.
    if (length == 0) {
        return frameDone(events);
    }
    m_inPayload = true;
    return true;
}

bool WsFrameReader::payload(const unsigned char* data, size_t size) {
    if (m_opcode & 0x08) {
        m_control.insert(m_control.end(), data, data + size);
        return true;
    }
    if (m_messageCompressed) {
        return inflate(data, size);
    }
    // No size check is needed here: headerDone has already measured the whole frame against the
    // limit.
    m_message.insert(m_message.end(), data, data + size);
    return true;
}

// Appends the inflated form of data to m_message, growing it by up to 64 KB a turn and stopping at
// the limit, so a small frame cannot expand without bound. The stream carries over between calls,
// as frames may cut the compressed data anywhere.
bool WsFrameReader::inflate(const unsigned char* data, size_t size) {
    if (!m_inflater) {
        m_inflater = std::make_unique<Inflater>(m_negotiated.serverMaxWindowBits);
    }
    if (!m_inflater->ready) {
        return fail(kWsCloseProtocolError);
    }
    z_stream& z = m_inflater->stream;
    z.next_in = const_cast<unsigned char*>(data);
    z.avail_in = static_cast<uInt>(size);
    for (;;) {
        // One byte past the limit is room enough to see it passed.
        const size_t room = std::min<size_t>(m_maxMessageBytes - m_message.size() + 1, 65536);
        const size_t before = m_message.size();
        m_message.resize(before + room);
        z.next_out = reinterpret_cast<unsigned char*>(m_message.data() + before);
        z.avail_out = static_cast<uInt>(room);
        const uInt given = z.avail_in;
        const int result = ::inflate(&z, Z_SYNC_FLUSH);
        // Shrinks the message back to what was really written, so its size is exact for the limit
        // check and for the next turn.
        m_message.resize(before + room - z.avail_out);
        if (m_message.size() > m_maxMessageBytes) {
            return fail(kWsCloseTooBig);
        }
        if (z.avail_in != given) {
            m_inflater->fresh = false;
        }
        if (result == Z_STREAM_END) {
            if (!m_inflater->restart()) {
                return fail(kWsCloseProtocolError);
            }
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            return fail(kWsCloseProtocolError);
        }
        // Both conditions matter: with the output full, zlib may still hold data even though the
        // input is used up, so another turn is needed.
        if (z.avail_in == 0 && z.avail_out != 0) {
            return true;
        }
        if (result == Z_BUF_ERROR && z.avail_out != 0) {
            return true; // nothing more to make of this input
        }
    }
}

// Finishes a frame whose payload is complete: control frames are handled at once, data frames only
// when the message's last fragment is in.
bool WsFrameReader::frameDone(std::vector<WsEvent>& events) {
    if (m_opcode == 0x09) {
        WsEvent e;
        e.kind = WsEvent::kPing;
        e.payload.swap(m_control);
        events.push_back(std::move(e));
        return true;
    }
    if (m_opcode == 0x0a) {
        m_control.clear(); // no ping of ours waits for it
        return true;
    }
    if (m_opcode == 0x08) {
        WsEvent e;
        e.kind = WsEvent::kClose;
        // A Close body is empty or starts with a two-byte code, so a single byte is malformed.
        // With an empty body closeCode keeps the value WsEvent starts with.
        if (m_control.size() == 1) {
            return fail(kWsCloseProtocolError);
        }
        if (m_control.size() >= 2) {
            // The casts to unsigned char prevent sign extension: 03 E8 gives 1000, where a signed
            // E8 would spoil the result.
            e.closeCode = (static_cast<unsigned char>(m_control[0]) << 8) | static_cast<unsigned char>(m_control[1]);
            if (!validCloseCode(e.closeCode)) {
                return fail(kWsCloseProtocolError);
            }
            e.payload.assign(m_control.begin() + 2, m_control.end());
            if (!wsValidUtf8(reinterpret_cast<const unsigned char*>(e.payload.data()), e.payload.size())) {
                return fail(kWsCloseInvalidData);
            }
        }
        m_control.clear();
        m_closeReceived = true;
        events.push_back(std::move(e));
        return true;
    }
    if (!m_fin) {
        return true;
    }
    if (m_messageCompressed) {
        // The end of the flush's empty block, which the server took off;
        // only within a stream: at a stream's start (after a final block, as
        // a message may end) it would begin a block of its own that the next
        // message's bytes would be read into.
        static const unsigned char kTail[] = {0x00, 0x00, 0xff, 0xff};
        // Feeding the tail pushes out the message's last bytes, so it must come before the text
        // check below. There is no inflater yet if the first compressed message had no payload at
        // all.
        if (m_inflater && !m_inflater->fresh && !inflate(kTail, sizeof(kTail))) {
            return false;
        }
        // The server starts each message without earlier context, so the window is dropped to
        // match.
        if (m_inflater && m_negotiated.serverNoContextTakeover) {
            inflateReset(&m_inflater->stream);
            m_inflater->fresh = true;
        }
    }
    // Text is checked only once whole, because a fragment may end in the middle of a character.
    if (!m_messageBinary && !wsValidUtf8(reinterpret_cast<const unsigned char*>(m_message.data()), m_message.size())) {
        return fail(kWsCloseInvalidData);
    }
    WsEvent e;
    e.kind = WsEvent::kMessage;
    e.binary = m_messageBinary;
    e.payload.swap(m_message);
    events.push_back(std::move(e));
    m_inMessage = false;
    m_message.clear();
    return true;
}

// ---------------------------------------------------------------------------
// The writer.

struct WsFrameWriter::Deflater {
    z_stream stream{};
    bool ready = false;
    // Raw deflate again, with the window held to the size the server allowed; a larger one could
    // make references the server can no longer resolve.
    explicit Deflater(int bits) {
        ready = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -bits, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (ready) {
            deflateEnd(&stream);
        }
    }
};

WsFrameWriter::WsFrameWriter(const WsNegotiated& negotiated) : m_negotiated(negotiated) {}

WsFrameWriter::~WsFrameWriter() = default;

// Appends one complete frame to out. FIN is set on each, so a message is never fragmented. data
// must not point into out, which may move as it grows.
void WsFrameWriter::frame(int opcode, bool rsv1, const unsigned char* data, size_t size, const unsigned char key[4],
                          std::vector<unsigned char>& out) {
    out.push_back(static_cast<unsigned char>(0x80 | (rsv1 ? 0x40 : 0) | opcode));
    if (size < 126) {
        // The high bit marks the payload as masked, which a client's frames must be. A size of 300
        // takes the next form: FE, then 01 2C.
        out.push_back(static_cast<unsigned char>(0x80 | size));
    } else if (size <= 0xffff) {
        out.push_back(0x80 | 126);
        out.push_back(static_cast<unsigned char>(size >> 8));
        out.push_back(static_cast<unsigned char>(size));
    } else {
        out.push_back(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8) {
            // The cast to 64 bits keeps the shift by 56 valid where size_t has only 32.
            out.push_back(static_cast<unsigned char>(static_cast<uint64_t>(size) >> shift));
        }
    }
    out.insert(out.end(), key, key + 4);
    const size_t at = out.size();
    out.resize(at + size);
    for (size_t i = 0; i < size; ++i) {
        // The four key bytes repeat over the payload; the peer applies the same XOR to undo it.
        out[at + i] = data[i] ^ key[i & 3];
    }
}

// Draws a new random key for each frame, as the protocol requires. Without one it returns false
// and leaves out untouched.
bool WsFrameWriter::masked(int opcode, bool rsv1, const unsigned char* data, size_t size,
                           std::vector<unsigned char>& out) {
    unsigned char key[4];
    if (RAND_bytes(key, sizeof(key)) != 1) {
        return false;
    }
    frame(opcode, rsv1, data, size, key, out);
    return true;
}

// Appends one message as a single frame, compressed if that was negotiated. The compressor works
// into its own buffer, so a failure adds nothing to out.
bool WsFrameWriter::message(bool binary, const char* data, size_t size, std::vector<unsigned char>& out) {
    const int opcode = binary ? 2 : 1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    // The compressor cannot keep to a window of 256 bytes: such a message
    // goes uncompressed, which the extension allows message by message.
    if (!m_negotiated.deflate || m_negotiated.clientMaxWindowBits < 9) {
        return masked(opcode, false, bytes, size, out);
    }
    if (!m_deflater) {
        // Made for the first compressed message and kept, so later messages can refer back to
        // earlier ones.
        m_deflater = std::make_unique<Deflater>(m_negotiated.clientMaxWindowBits);
    }
    if (!m_deflater->ready) {
        return false;
    }
    z_stream& z = m_deflater->stream;
    std::vector<unsigned char> packed(deflateBound(&z, static_cast<uLong>(size)) + 16);
    z.next_in = const_cast<unsigned char*>(bytes);
    z.avail_in = static_cast<uInt>(size);
    size_t made = 0;
    for (;;) {
        z.next_out = packed.data() + made;
        // made is an offset, not a pointer, because the resize below may move the buffer between
        // turns.
        z.avail_out = static_cast<uInt>(packed.size() - made);
        // The sync flush brings out all of the message's data while keeping the window.
        // Z_BUF_ERROR only means there was nothing left to do, so it is not a failure.
        const int result = deflate(&z, Z_SYNC_FLUSH);
        made = packed.size() - z.avail_out;
        if (result != Z_OK && result != Z_BUF_ERROR) {
            return false;
        }
        // A full buffer may mean that output is still waiting, so the loop ends only with all
        // input taken and room to spare.
        if (z.avail_in == 0 && z.avail_out != 0) {
            break;
        }
        packed.resize(packed.size() * 2);
    }
    packed.resize(made);
    // The flush's empty block ends every compressed message; the peer puts
    // it back.
    if (packed.size() >= 4 && packed[packed.size() - 4] == 0 && packed[packed.size() - 3] == 0 &&
        packed[packed.size() - 2] == 0xff && packed[packed.size() - 1] == 0xff) {
        packed.resize(packed.size() - 4);
    }
    // An empty message after an earlier one can make no output at all. The single zero byte,
    // followed by the 00 00 FF FF the peer adds, reads as an empty stored block.
    if (packed.empty()) {
        packed.push_back(0);
    }
    // The server may drop its window after each message, so the next one must not refer back to
    // this one. The output is already in packed and is not affected.
    if (m_negotiated.clientNoContextTakeover) {
        deflateReset(&z);
    }
    return masked(opcode, true, packed.data(), packed.size(), out);
}

// Expects the payload of a received ping, which the reader limits to 125 bytes, the most a control
// frame may carry.
bool WsFrameWriter::pong(const std::vector<char>& payload, std::vector<unsigned char>& out) {
    return masked(0x0a, false, reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), out);
}

// A negative code sends a Close with an empty body. Otherwise the body is the code in big-endian
// order, 1000 as 03 E8, with no reason text.
bool WsFrameWriter::close(int code, std::vector<unsigned char>& out) {
    unsigned char body[2] = {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
    return masked(0x08, false, body, code < 0 ? 0 : 2, out);
}

} // namespace engine::extension
