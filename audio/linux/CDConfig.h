// Constants, result codes and small records shared by the audio classes.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>

namespace audio {

// Most sources the sound engine ever generates.
constexpr int kCDSourceLimit = 32;
// Entries of the buffer table at start, and its growth step.
constexpr int kCDBuffersInitial = 64;
constexpr int kCDBuffersIncrement = 16;
// Mixer output rate in Hz when none was set.
constexpr int kCDMixerRateDefault = 44100;

// Result of a play that was refused.
constexpr ALuint kCDSoundRefused = 0xFEEDBAB;
// Result when no source could be had or starting failed; also what the
// source search answers when it finds nothing.
constexpr ALuint kCDNoSourceAvailable = 0xFEEDFAC;

// Buffer states.
constexpr int kCDBufferEmpty = 0;
constexpr int kCDBufferLoaded = 1;
constexpr int kCDBufferFailed = 2;

// Largest decoded sound the readers accept, in bytes: sizes are kept in
// signed 32-bit fields, and a header that claims more is refused before
// anything is allocated.
constexpr int64_t kCDMaxSoundBytes = INT32_MAX;

// Notification names.
inline constexpr const char* kCDN_BadAlContext = "kCDN_BadAlContext";
inline constexpr const char* kCDN_AsynchLoadComplete = "kCDN_AsynchLoadComplete";
inline constexpr const char* kCDN_AudioManagerInitialised = "kCDN_AudioManagerInitialised";

} // namespace audio
