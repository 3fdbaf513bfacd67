// A writer of builder documents (".ccbi", version 5) for the tests: the
// primitive encoder (gamma-coded integers, typed floats, an interning string
// cache) and a document description written front to back as the reader
// reads it. The tests pin its output to known bytes, so that writer and
// reader cannot drift apart together.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine::test::ccb {

class Writer {
public:
    void uint(uint64_t value);
    void sint(int64_t value);
    void byte(uint8_t value) { m_bytes.push_back(value); }
    void boolean(bool value) { byte(value ? 1 : 0); }
    // Type bytes 0 to 4 when they hold the value exactly, else 5 and the raw
    // little-endian single.
    void floatValue(float value);
    // The given type byte and the raw single (any type above 4).
    void rawFloat(float value, uint8_t type = 5);
    // The index of the text in the string cache, interned on first use.
    void str(const std::string& text);
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    const std::vector<std::string>& strings() const { return m_strings; }

private:
    std::vector<uint8_t> m_bytes;
    std::vector<std::string> m_strings;
};

using Value = std::function<void(Writer&)>;

struct Prop {
    int type;
    std::string name;
    Value value;
    uint8_t platform = 0;
};

struct Keyframe {
    float time;
    int easing;
    Value value;
    float option = 0; // written for easing types 2 to 7
};

struct AnimatedProp {
    std::string name;
    int type;
    std::vector<Keyframe> keyframes = {};
};

struct Node {
    std::string cls = "CCNode";
    std::string jsController; // written in script-controlled documents only
    int memberTarget = 0;
    std::string memberName;
    std::vector<std::pair<int, std::vector<AnimatedProp>>> animated; // by sequence id
    std::vector<Prop> props;
    std::vector<Prop> extraProps;
    std::vector<Node> children;
};

struct CallbackKey {
    float time;
    std::string name;
    int target;
};

struct SoundKey {
    float time;
    std::string file;
    float pitch, pan, gain;
};

struct Sequence {
    float duration;
    std::string name;
    int id;
    int chained = -1;
    std::vector<CallbackKey> callbacks = {};
    std::vector<SoundKey> sounds = {};
};

struct Document {
    bool jsControlled = false;
    std::vector<Sequence> sequences;
    int autoPlay = -1;
    Node root;
};

std::vector<uint8_t> write(const Document& document);
std::string asText(const std::vector<uint8_t>& bytes);

// Property values by type (the numbers of the reader's property types).
Value position(float x, float y, int type = 0);
Value size(float w, float h, int type = 0);
Value point(float x, float y);
Value scaleLock(float x, float y, int type = 0);
Value degrees(float value);
Value integer(int value);
Value floatOnly(float value);
Value floatVar(float value, float variance);
Value check(bool value);
Value spriteFrame(const std::string& sheet, const std::string& file);
Value texture(const std::string& file);
Value byteValue(uint8_t value);
Value color3(uint8_t r, uint8_t g, uint8_t b);
Value color4FVar(float r, float g, float b, float a, float vr, float vg, float vb, float va);
Value flip(bool x, bool y);
Value blendFunc(uint32_t src, uint32_t dst);
Value text(const std::string& value); // FntFile, Text, FontTTF, String, CCBFile
Value block(const std::string& selector, int target);
Value animation(const std::string& file, const std::string& name);
Value blockControl(const std::string& selector, int target, uint32_t events);
Value floatScale(float value, int type);
Value floatXY(float x, float y);

// Keyframe values by property type.
Value pair(float x, float y);

} // namespace engine::test::ccb
