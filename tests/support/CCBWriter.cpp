// The test writer of builder documents.
#include "CCBWriter.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace engine::test::ccb {

namespace {

// Bits least significant first within each byte; each code ends its byte.
void gamma(std::vector<uint8_t>& out, uint64_t value) {
    // The value must be at least 1, since zero has no digits and no such code; that is why the
    // callers shift their numbers up first. The code is one zero for each digit after the first,
    // then the digits from the highest down. For 5 the bits are 0, 0, 1, 0, 1, which land in bits
    // 0 to 4 and give the byte 0x14.
    const int digits = std::bit_width(value);
    std::vector<int> bits(static_cast<size_t>(digits - 1), 0);
    for (int i = digits - 1; i >= 0; --i) {
        bits.push_back(static_cast<int>((value >> i) & 1));
    }
    uint8_t current = 0;
    int at = 0;
    for (int bit : bits) {
        current |= static_cast<uint8_t>(bit << at);
        if (++at == 8) {
            out.push_back(current);
            current = 0;
            at = 0;
        }
    }
    // Fills the last partial byte with zero bits, so the next code, type byte or raw float starts
    // on a byte boundary. Sixteen takes nine bits and so two bytes, 0x10 and 0x00.
    if (at != 0) {
        out.push_back(current);
    }
}

// Writes a node and then its subtree depth first. The order of the fields is the format: nothing
// in the stream marks them, so a field moved or left out shifts the meaning of what follows.
void writeNode(Writer& w, const Node& node, bool js) {
    w.str(node.cls);
    // The flag has to be the one the header carries, as a reader has no other sign that this
    // string is there.
    if (js) {
        w.str(node.jsController);
    }
    w.uint(static_cast<uint64_t>(node.memberTarget));
    // A target of 0 stands alone in the stream; a name set beside it is not written.
    if (node.memberTarget != 0) {
        w.str(node.memberName);
    }
    w.uint(node.animated.size());
    for (const auto& [seqId, props] : node.animated) {
        w.uint(static_cast<uint64_t>(seqId));
        w.uint(props.size());
        for (const AnimatedProp& prop : props) {
            w.str(prop.name);
            w.uint(static_cast<uint64_t>(prop.type));
            w.uint(prop.keyframes.size());
            for (const Keyframe& key : prop.keyframes) {
                w.floatValue(key.time);
                w.uint(static_cast<uint64_t>(key.easing));
                // For the other easing types the option is dropped even when the test sets it,
                // since its presence is implied by the type alone.
                if (key.easing >= 2 && key.easing <= 7) {
                    w.floatValue(key.option);
                }
                // An empty value adds no bytes, so a test can describe a keyframe that ends after
                // its easing.
                if (key.value) {
                    key.value(w);
                }
            }
        }
    }
    // Both counts come before either list. With 2 and 1, three properties follow in one run and
    // the third is the extra one.
    w.uint(node.props.size());
    w.uint(node.extraProps.size());
    for (const auto* list : {&node.props, &node.extraProps}) {
        for (const Prop& prop : *list) {
            // Here the type comes before the name, the reverse of the animated properties above.
            w.uint(static_cast<uint64_t>(prop.type));
            w.str(prop.name);
            w.byte(prop.platform);
            if (prop.value) {
                prop.value(w);
            }
        }
    }
    w.uint(node.children.size());
    for (const Node& child : node.children) {
        writeNode(w, child, js);
    }
}

} // namespace

// Adds one because the gamma code cannot hold zero: 0 becomes the byte 0x01 and 4 is coded as 5.
void Writer::uint(uint64_t value) { gamma(m_bytes, value + 1); }

void Writer::sint(int64_t value) {
    // Folds the sign into the lowest bit, odd for zero and above, even for negatives: 0, -1, 1, -2
    // become 1, 2, 3, 4. No input maps to 0, which gamma could not code.
    gamma(m_bytes, value >= 0 ? static_cast<uint64_t>(2 * value + 1) : static_cast<uint64_t>(-2 * value));
}

void Writer::floatValue(float value) {
    if (value == 0.0f && !std::signbit(value)) {
        byte(0);
    } else if (value == 1.0f) {
        byte(1);
    } else if (value == -1.0f) {
        byte(2);
    } else if (value == 0.5f) {
        // The size bound keeps the cast to an integer in range and sends infinities and NaN to the
        // raw form. 3.0 passes and becomes type 4 followed by sint(3), the bytes 0x04 and 0x1C.
        byte(3);
    } else if (std::fabs(value) < 1e9f && std::trunc(value) == value) {
        byte(4);
        sint(static_cast<int64_t>(value));
    } else {
        rawFloat(value);
    }
}

void Writer::rawFloat(float value, uint8_t type) {
    byte(type);
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Shifting the bits out gives the low byte first whatever the host's byte order: 1.5 is
    // 0x3FC00000 and is written as 00 00 C0 3F after the type byte.
    for (int i = 0; i < 4; ++i) {
        byte(static_cast<uint8_t>(bits >> (8 * i)));
    }
}

void Writer::str(const std::string& text) {
    // Equal texts share one entry, so writing "a", "b", "a" gives the indexes 0, 1, 0. Entries are
    // never moved or removed, which keeps the indexes already written valid.
    for (size_t i = 0; i < m_strings.size(); ++i) {
        if (m_strings[i] == text) {
            uint(i);
            return;
        }
    }
    m_strings.push_back(text);
    uint(m_strings.size() - 1);
}

std::vector<uint8_t> write(const Document& document) {
    // The body first, so that the string cache holds every text it names.
    Writer body;
    body.uint(document.sequences.size());
    for (const Sequence& seq : document.sequences) {
        body.floatValue(seq.duration);
        body.str(seq.name);
        body.uint(static_cast<uint64_t>(seq.id));
        // Signed, because -1 is the default here and in autoPlay below; it is coded as 2.
        body.sint(seq.chained);
        body.uint(seq.callbacks.size());
        for (const CallbackKey& key : seq.callbacks) {
            body.floatValue(key.time);
            body.str(key.name);
            body.uint(static_cast<uint64_t>(key.target));
        }
        body.uint(seq.sounds.size());
        for (const SoundKey& key : seq.sounds) {
            body.floatValue(key.time);
            body.str(key.file);
            body.floatValue(key.pitch);
            body.floatValue(key.pan);
            body.floatValue(key.gain);
        }
    }
    body.sint(document.autoPlay);
    writeNode(body, document.root, document.jsControlled);

    // A second writer keeps the header's bytes apart. It must not call str, as its own cache is
    // never written out.
    Writer head;
    for (char c : std::string("ibcc")) {
        head.byte(static_cast<uint8_t>(c));
    }
    head.uint(5);
    head.boolean(document.jsControlled);
    head.uint(body.strings().size());
    for (const std::string& text : body.strings()) {
        // The length is two bytes, high byte first, unlike the raw floats: 300 becomes 0x01, 0x2C.
        // A text can therefore hold at most 65535 bytes.
        head.byte(static_cast<uint8_t>(text.size() >> 8));
        head.byte(static_cast<uint8_t>(text.size()));
        for (char c : text) {
            head.byte(static_cast<uint8_t>(c));
        }
    }
    // Plain joining works because each code ends its byte, so the body needs no realignment behind
    // the header.
    std::vector<uint8_t> out = head.bytes();
    out.insert(out.end(), body.bytes().begin(), body.bytes().end());
    return out;
}

std::string asText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

Value position(float x, float y, int type) {
    // Captures by copy, here and in the other value builders, so the result can be kept in a
    // document and written after the arguments are gone.
    return [=](Writer& w) {
        w.floatValue(x);
        w.floatValue(y);
        w.uint(static_cast<uint64_t>(type));
    };
}

Value size(float width, float height, int type) { return position(width, height, type); }

Value point(float x, float y) { return pair(x, y); }

Value scaleLock(float x, float y, int type) { return position(x, y, type); }

Value degrees(float value) { return floatOnly(value); }

Value integer(int value) {
    return [=](Writer& w) { w.sint(value); };
}

Value floatOnly(float value) {
    return [=](Writer& w) { w.floatValue(value); };
}

Value floatVar(float value, float variance) { return pair(value, variance); }

Value check(bool value) {
    return [=](Writer& w) { w.boolean(value); };
}

Value spriteFrame(const std::string& sheet, const std::string& file) {
    // The strings enter the cache when the value is written, not when it is built, so indexes
    // follow document order.
    return [=](Writer& w) {
        w.str(sheet);
        w.str(file);
    };
}

Value texture(const std::string& file) { return text(file); }

Value byteValue(uint8_t value) {
    return [=](Writer& w) { w.byte(value); };
}

Value color3(uint8_t r, uint8_t g, uint8_t b) {
    return [=](Writer& w) {
        w.byte(r);
        w.byte(g);
        w.byte(b);
    };
}

Value color4FVar(float r, float g, float b, float a, float vr, float vg, float vb, float va) {
    return [=](Writer& w) {
        // The four base components go first and their four variances after them, not in pairs.
        for (float f : {r, g, b, a, vr, vg, vb, va}) {
            w.floatValue(f);
        }
    };
}

Value flip(bool x, bool y) {
    return [=](Writer& w) {
        w.boolean(x);
        w.boolean(y);
    };
}

Value blendFunc(uint32_t src, uint32_t dst) {
    return [=](Writer& w) {
        w.uint(src);
        w.uint(dst);
    };
}

Value text(const std::string& value) {
    return [=](Writer& w) { w.str(value); };
}

Value block(const std::string& selector, int target) {
    return [=](Writer& w) {
        w.str(selector);
        w.uint(static_cast<uint64_t>(target));
    };
}

Value animation(const std::string& file, const std::string& name) { return spriteFrame(file, name); }

Value blockControl(const std::string& selector, int target, uint32_t events) {
    return [=](Writer& w) {
        w.str(selector);
        w.uint(static_cast<uint64_t>(target));
        w.uint(events);
    };
}

Value floatScale(float value, int type) {
    return [=](Writer& w) {
        w.floatValue(value);
        w.uint(static_cast<uint64_t>(type));
    };
}

Value floatXY(float x, float y) { return pair(x, y); }

Value pair(float x, float y) {
    return [=](Writer& w) {
        w.floatValue(x);
        w.floatValue(y);
    };
}

} // namespace engine::test::ccb
