/*
 * Gives a streaming thread an OpenAL context made current for that thread alone, so the al calls
 * here reach its own source and buffers, and takes it all down again in reverse order.
 */
#include "linux/CDThreadVoice.h"

namespace audio {

PFNALCSETTHREADCONTEXTPROC alcThreadContext() {
    // Looked up once, at the first call. The functions below call the result untested, so it must
    // be known to be non-null before either runs.
    static auto fn = reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
    return fn;
}

bool openThreadVoice(ALCdevice* device, const ALCint* attributes, int count, ALCcontext** context, ALuint* source,
                     std::vector<ALuint>* buffers) {
    ALCcontext* made = alcCreateContext(device, attributes);
    bool ok = made && alcThreadContext()(made);
    if (ok) {
        // Drops any older error, so the check below sees only what alGenSources raised.
        alGetError();
        alGenSources(1, source);
        ok = alGetError() == AL_NO_ERROR;
        if (ok) {
            buffers->resize(static_cast<size_t>(count));
            alGenBuffers(count, buffers->data());
            ok = alGetError() == AL_NO_ERROR;
            // alGenBuffers makes all or none, so only the source needs deleting, while its context
            // is still current.
            if (!ok) {
                buffers->clear();
                alDeleteSources(1, source);
            }
        }
        if (ok) {
            // Streams play unpositioned, at the listener.
            alSourcei(*source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcei(*source, AL_LOOPING, AL_FALSE);
        }
    }
    if (!ok) {
        alcThreadContext()(nullptr);
        if (made) {
            alcDestroyContext(made);
        }
        made = nullptr;
    }
    *context = made;
    return ok;
}

void closeThreadVoice(ALCcontext* context, ALuint source, std::vector<ALuint>* buffers) {
    alSourceStop(source);
    // Detaches the queued buffers; OpenAL refuses to delete a buffer still attached to a source.
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
    alDeleteBuffers(static_cast<ALsizei>(buffers->size()), buffers->data());
    buffers->clear();
    alcThreadContext()(nullptr);
    alcDestroyContext(context);
}

} // namespace audio
