/*
 * Hands out one buffer id per file path, so repeated requests for a loaded file cost only a map
 * lookup. An id is either in the path map or on the free list, and a release moves it from the
 * first to the second.
 */
#include "linux/CDBufferManager.h"

#include "linux/CDSoundEngine.h"

namespace audio {

CDBufferManager::CDBufferManager(CDSoundEngine* theSoundEngine) : m_soundEngine(theSoundEngine) {
    m_loadedBuffers.reserve(64);
}

int CDBufferManager::bufferForFile(const std::string& filePath, bool create) {
    auto found = m_loadedBuffers.find(filePath);
    if (found != m_loadedBuffers.end()) {
        return found->second;
    }
    if (!create) {
        return -1;
    }
    int soundId = 0;
    if (!m_freedBuffers.empty()) {
        soundId = m_freedBuffers.back();
        m_freedBuffers.pop_back();
    } else {
        soundId = m_nextBufferId++;
    }
    if (m_soundEngine && m_soundEngine->loadBuffer(soundId, filePath)) {
        m_loadedBuffers[filePath] = soundId;
        return soundId;
    }
    // A failed load gives the id back and records nothing, so the next request for the path tries
    // again.
    m_freedBuffers.push_back(soundId);
    return -1;
}

void CDBufferManager::releaseBufferForFile(const std::string& filePath) {
    int soundId = bufferForFile(filePath, false);
    if (soundId == -1) {
        return;
    }
    if (m_soundEngine) {
        m_soundEngine->unloadBuffer(soundId);
    }
    m_loadedBuffers.erase(filePath);
    m_freedBuffers.push_back(soundId);
}

} // namespace audio
