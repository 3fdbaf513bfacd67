// The binary form of property lists ("bplist00"): an object table addressed
// through an offset table, described by a 32-byte trailer. Every offset, count
// and reference is checked against the data; nesting and the size of the
// tree built are bounded, the latter in proportion to the file, so shared or
// cyclic references cannot make a small file expand into a large tree (what
// lies past the budget is left out). A file nested deeper than the bound,
// which a cyclic reference always is, is refused whole, as its XML form is.
#include "platform/PlistIO.h"

#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

namespace engine::plist {

namespace {

// The tree's budget, in bytes of the tree: every object visited costs about
// what a node costs in memory, a string its text on top. A tree may share
// objects (writers unique equal strings and numbers, so a file of repeated
// values holds one copy and references), so it can be larger than the file,
// but only by a bounded factor: the budget is linear in the file's size,
// with a small floor.
constexpr uint64_t kNodeCost = 64;
constexpr uint64_t kTreeBytesPerFileByte = 128;
constexpr uint64_t kMinTreeBytes = 256 * 1024;

class BinaryReader {
public:
    BinaryReader(const unsigned char* data, size_t size) : m_data(data), m_size(size) {}

    // The top object (count 1), or null when the data is not a usable plist
    // or nests too deep (tooDeep()).
    CCObject* read() {
        if (m_size < 8 + 32 || std::memcmp(m_data, "bplist00", 8) != 0) {
            return nullptr;
        }
        const unsigned char* t = m_data + m_size - 32;
        m_offsetSize = t[6];
        m_refSize = t[7];
        m_objectCount = be(t + 8, 8);
        uint64_t top = be(t + 16, 8);
        m_offsetTable = be(t + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || top >= m_objectCount ||
            m_offsetTable < 8 || m_offsetTable >= m_size - 32 ||
            m_objectCount > (m_size - 32 - m_offsetTable) / m_offsetSize) {
            return nullptr;
        }
        m_budget = std::max<uint64_t>(kMinTreeBytes, static_cast<uint64_t>(m_size) * kTreeBytesPerFileByte);
        CCObject* result = object(top, 0);
        if (m_tooDeep) {
            CC_SAFE_RELEASE_NULL(result);
        }
        return result;
    }

    bool tooDeep() const { return m_tooDeep; }

private:
    static uint64_t be(const unsigned char* p, size_t n) {
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) {
            v = (v << 8) | p[i];
        }
        return v;
    }

    // The offset of object i, checked to lie inside the object area.
    bool offsetOf(uint64_t index, uint64_t& offset) const {
        if (index >= m_objectCount) {
            return false;
        }
        offset = be(m_data + m_offsetTable + index * m_offsetSize, m_offsetSize);
        return offset >= 8 && offset < m_offsetTable;
    }

    // Bytes available from pos up to the offset table.
    uint64_t room(uint64_t pos) const { return pos < m_offsetTable ? m_offsetTable - pos : 0; }

    // The count of a container or string: the low nibble, or an int object after it.
    bool count(uint64_t& pos, unsigned info, uint64_t& n) const {
        if (info != 0x0F) {
            n = info;
            return true;
        }
        if (room(pos) < 1) {
            return false;
        }
        unsigned char marker = m_data[pos];
        if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3) {
            return false;
        }
        size_t bytes = size_t(1) << (marker & 0x0F);
        if (room(pos + 1) < bytes) {
            return false;
        }
        n = be(m_data + pos + 1, bytes);
        pos += 1 + bytes;
        return true;
    }

    static void appendUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Takes cost from the budget; false once it is spent.
    bool spend(uint64_t cost) {
        if (cost > m_budget - m_spent) {
            m_spent = m_budget;
            return false;
        }
        m_spent += cost;
        return true;
    }

    // Text of a string object (its bytes charged to the budget); false for
    // any other kind.
    bool text(uint64_t index, std::string& out) {
        uint64_t pos;
        if (!offsetOf(index, pos)) {
            return false;
        }
        unsigned char marker = m_data[pos++];
        unsigned kind = marker >> 4;
        uint64_t n;
        if ((kind != 0x5 && kind != 0x6) || !count(pos, marker & 0x0F, n)) {
            return false;
        }
        if (kind == 0x5) {
            if (room(pos) < n || !spend(n)) {
                return false;
            }
            out.assign(reinterpret_cast<const char*>(m_data + pos), static_cast<size_t>(n));
            return true;
        }
        if (n > room(pos) / 2 || !spend(n * 2)) {
            return false;
        }
        out.clear();
        for (uint64_t i = 0; i < n; ++i) {
            uint32_t u = static_cast<uint32_t>(be(m_data + pos + i * 2, 2));
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
                uint32_t low = static_cast<uint32_t>(be(m_data + pos + (i + 1) * 2, 2));
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                    ++i;
                    continue;
                }
            }
            appendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
        }
        return true;
    }

    bool ref(uint64_t pos, uint64_t& index) const {
        if (room(pos) < m_refSize) {
            return false;
        }
        index = be(m_data + pos, m_refSize);
        return true;
    }

    // Whether a container inside depth others may be read; past the bound
    // the whole file is refused.
    bool withinDepth(int depth) {
        if (depth >= kMaxDepth) {
            m_tooDeep = true;
        }
        return !m_tooDeep;
    }

    // A new object (count 1) for object i inside depth containers, or null
    // for a dropped kind.
    CCObject* object(uint64_t index, int depth) {
        uint64_t pos;
        if (m_tooDeep || !spend(kNodeCost) || !offsetOf(index, pos)) {
            return nullptr;
        }
        unsigned char marker = m_data[pos++];
        unsigned kind = marker >> 4;
        unsigned info = marker & 0x0F;
        char buf[64];
        switch (kind) {
        case 0x0:
            if (info == 0x8 || info == 0x9) {
                return new CCString(info == 0x9 ? "1" : "0");
            }
            return nullptr;
        case 0x1: {
            if (info > 4) {
                return nullptr;
            }
            size_t bytes = size_t(1) << info;
            if (room(pos) < bytes) {
                return nullptr;
            }
            // 16-byte integers keep their low 64 bits; 8-byte ones are signed.
            uint64_t raw = be(m_data + pos + (bytes > 8 ? bytes - 8 : 0), bytes > 8 ? 8 : bytes);
            auto res = bytes == 8 ? std::to_chars(buf, buf + sizeof(buf), static_cast<int64_t>(raw))
                                  : std::to_chars(buf, buf + sizeof(buf), raw);
            return new CCString(std::string(buf, res.ptr));
        }
        case 0x2: {
            if (info == 2 && room(pos) >= 4) {
                uint32_t bits = static_cast<uint32_t>(be(m_data + pos, 4));
                float f;
                std::memcpy(&f, &bits, 4);
                auto res = std::to_chars(buf, buf + sizeof(buf), f);
                return new CCString(std::string(buf, res.ptr));
            }
            if (info == 3 && room(pos) >= 8) {
                uint64_t bits = be(m_data + pos, 8);
                double d;
                std::memcpy(&d, &bits, 8);
                auto res = std::to_chars(buf, buf + sizeof(buf), d);
                return new CCString(std::string(buf, res.ptr));
            }
            return nullptr;
        }
        case 0x5:
        case 0x6: {
            std::string s;
            return text(index, s) ? new CCString(s) : nullptr;
        }
        case 0xA: {
            uint64_t n;
            if (!count(pos, info, n) || n > room(pos) / m_refSize || !withinDepth(depth)) {
                return nullptr;
            }
            auto* array = new CCArray();
            array->init();
            for (uint64_t i = 0; i < n; ++i) {
                uint64_t child;
                if (!ref(pos + i * m_refSize, child)) {
                    break;
                }
                if (CCObject* item = object(child, depth + 1)) {
                    array->addObject(item);
                    item->release();
                }
            }
            return array;
        }
        case 0xD: {
            uint64_t n;
            if (!count(pos, info, n) || n > room(pos) / m_refSize / 2 || !withinDepth(depth)) {
                return nullptr;
            }
            auto* dict = new CCDictionary();
            for (uint64_t i = 0; i < n; ++i) {
                uint64_t keyRef;
                uint64_t valueRef;
                std::string key;
                if (!ref(pos + i * m_refSize, keyRef) || !ref(pos + (n + i) * m_refSize, valueRef)) {
                    break;
                }
                // Keys are strings; the dictionary refuses empty ones.
                if (!spend(kNodeCost) || !text(keyRef, key) || key.empty()) {
                    continue;
                }
                if (CCObject* value = object(valueRef, depth + 1)) {
                    dict->setObject(value, key);
                    value->release();
                }
            }
            return dict;
        }
        default: return nullptr; // date, data, UID and the rest
        }
    }

    const unsigned char* m_data;
    size_t m_size;
    unsigned m_offsetSize = 0;
    unsigned m_refSize = 0;
    uint64_t m_objectCount = 0;
    uint64_t m_offsetTable = 0;
    uint64_t m_spent = 0;
    uint64_t m_budget = kMinTreeBytes;
    bool m_tooDeep = false;
};

} // namespace

bool isBinary(const char* data, size_t length) { return data && length >= 8 && std::memcmp(data, "bplist00", 8) == 0; }

CCObject* objectFromBinary(const char* data, size_t length, bool* tooDeep) {
    BinaryReader reader(reinterpret_cast<const unsigned char*>(data), length);
    CCObject* top = reader.read();
    if (tooDeep) {
        *tooDeep = reader.tooDeep();
    }
    return top;
}

} // namespace engine::plist
