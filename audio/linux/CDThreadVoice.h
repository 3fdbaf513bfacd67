// The OpenAL voice of a streaming thread (the music players, the PCM stream):
// a context of its own on the sound engine's device, current on that thread
// alone, with one unpositioned source and a set of buffers to queue on it.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <vector>

namespace audio {

// alcSetThreadContext, or null when the OpenAL library lacks thread-local
// contexts (then no streaming thread can start).
PFNALCSETTHREADCONTEXTPROC alcThreadContext();

// On the streaming thread: makes a context of `device` current on it and
// makes the source and `count` buffers. On failure nothing is left made, the
// thread has no context and false comes back.
bool openThreadVoice(ALCdevice* device, const ALCint* attributes, int count, ALCcontext** context, ALuint* source,
                     std::vector<ALuint>* buffers);

// On the same thread: stops and deletes the source and every buffer of
// `buffers` (emptied), then releases and destroys the context.
void closeThreadVoice(ALCcontext* context, ALuint source, std::vector<ALuint>* buffers);

} // namespace audio
