// The armature library's registration: its settings, each file's handed
// over by its own declare...Settings(), listed by registerStudioArmature()
// (utils/ArmatureFileText.cpp). Called once by each program before it
// loads the settings (the client's list, Classes/ClientRegistration.cpp,
// and the test hosts).
#pragma once

namespace engine::extension {

// Idempotent: a test host may call it again.
void registerStudioArmature();

// Each file's own declarations, for registerStudioArmature() alone.
void declareArmatureFileSettings();

} // namespace engine::extension
