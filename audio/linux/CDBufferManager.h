// Maps effect file paths (exactly as passed in) to the sound engine's buffer
// ids, loading a file on first use and handing freed ids out again, last
// freed first, before new ones.
#pragma once

#include "cocoa/CCObject.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace audio {

class CDSoundEngine;

class CDBufferManager : public engine::CCObject {
public:
    explicit CDBufferManager(CDSoundEngine* theSoundEngine);

    // The path's buffer id, loading the file when create is true; -1 when the
    // path is not loaded and create is false, or the file cannot be loaded.
    int bufferForFile(const std::string& filePath, bool create);
    // Unloads the path's buffer (stopping what plays it) and frees its id.
    void releaseBufferForFile(const std::string& filePath);

    size_t loadedCount() const { return m_loadedBuffers.size(); }

private:
    std::unordered_map<std::string, int> m_loadedBuffers;
    std::vector<int> m_freedBuffers;
    CDSoundEngine* m_soundEngine;
    int m_nextBufferId = 0;
};

} // namespace audio
