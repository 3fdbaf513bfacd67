// The shell bindings' registration: their settings, handed over by each
// file's declare...Settings(), listed by registerShellBindings()
// (shell.cpp). The
// client's list runs it before the settings are loaded (the group's script
// registration, jsb_register_socket, runs later, at each creation of the
// global).
#pragma once

// Idempotent: a test host may call it again.
void registerShellBindings();

// Each file's own declarations, for registerShellBindings() alone.
void declareShellScriptSettings();
