// The sound engine's registration list.
#include "AudioRegistration.h"

#include <cstdlib>

namespace audio {

void registerAudio() {
    // OpenAL reads its log level at its first call. Without a sound device it
    // logs "(EE)" lines for a device the machine never had; the one line of
    // the sound engine's device opening says so instead. Set here, which main
    // runs while the process has one thread (the environment may not change
    // later); a level the user set wins.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    declareAudioManagerSettings();
    declareEffectSettings();
    declareMediaModuleSettings();
    declareSoundFileSettings();
}

} // namespace audio
