// The audio engine's notifications and its queue of work for the main thread.
//
// CDNotificationCenter: named notifications without payload, as the sound
// engine posts "kCDN_BadAlContext" for the audio manager. Observers are called
// on the posting thread, outside the centre's lock.
//
// mainThreadQueue(): background threads of the audio engine (the music
// players) never call engine or script code; they post a task there, and the
// main thread runs every waiting task when it calls CDAudioManager::pump()
// once a frame.
#pragma once

#include "platform/MainThreadQueue.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace audio {

class CDNotificationCenter {
public:
    static CDNotificationCenter& shared();

    // Registers fn for the name; owner identifies the registration for removal.
    void addObserver(const void* owner, const std::string& name, std::function<void()> fn);
    // Removes every registration of owner.
    void removeObserver(const void* owner);
    void post(const std::string& name);

private:
    struct Entry {
        const void* owner;
        std::string name;
        std::function<void()> fn;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// The audio engine's one queue of work for the main thread.
engine::MainThreadQueue<>& mainThreadQueue();

} // namespace audio
