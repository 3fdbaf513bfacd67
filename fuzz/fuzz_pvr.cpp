// Fuzz target: the PowerVR header readers of both versions over the input,
// as the loader tries them. The input is copied into a buffer of exactly its
// size and every byte of every level found is read, so a level reaching past
// the data shows as a heap overflow. No GL is involved.
#include "FuzzSupport.h"

#include "textures/CCTexturePVR.h"

#include <vector>

using namespace engine;

namespace {

class LevelReader : public CCTexturePVR {
public:
    unsigned int touchLevels() const {
        unsigned int sum = 0;
        for (unsigned int i = 0; i < m_uNumberOfMipmaps; ++i) {
            for (unsigned int j = 0; j < m_asMipmaps[i].len; ++j) {
                sum += m_asMipmaps[i].address[j];
            }
        }
        return sum;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    std::vector<unsigned char> copy(data, data + size);
    auto* reader = new LevelReader();
    auto len = static_cast<unsigned int>(copy.size());
    if (reader->unpackPVRv2Data(copy.data(), len) || reader->unpackPVRv3Data(copy.data(), len)) {
        volatile unsigned int sink = reader->touchLevels();
        (void)sink;
    }
    reader->release();
    return 0;
}
