// The script host's registration: its settings, each file's handed over by
// its own declare...Settings(), listed by registerScriptHost()
// (ScriptingCore.cpp). The client's
// list runs it before the settings are loaded (the host's registrations of
// script classes run later, at each creation of the global).
#pragma once

// Idempotent: a test host may call it again.
void registerScriptHost();

// Each file's own declarations, for registerScriptHost() alone.
void declareScriptingCoreSettings();
void declareScriptLogSettings();
void declareHostFunctionSettings();
