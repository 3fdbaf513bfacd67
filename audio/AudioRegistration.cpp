// The sound engine's registration list.
#include "AudioRegistration.h"

namespace audio {

void registerAudio() {
    declareAudioManagerSettings();
    declareEffectSettings();
    declareMediaModuleSettings();
    declareSoundFileSettings();
}

} // namespace audio
