// The sound engine's registration: its settings (the effect and decoder
// bounds, the session's retry) and OpenAL's log level in the environment,
// called once by each program that plays sound before it loads the
// settings, while it has one thread. Each file that declares some names
// them in its own declare...Settings(), listed by registerAudio().
#pragma once

namespace audio {

// Idempotent: a test host may call it again.
void registerAudio();

// Each file's own declarations, for registerAudio() alone.
void declareAudioManagerSettings();
void declareEffectSettings();
void declareMediaModuleSettings();
void declareSoundFileSettings();

} // namespace audio
