// The network library's registration: the bounds and time-outs of the HTTP
// client, the quick requests and the WebSockets (and the WebSocket's CA
// file, which only --settings and the environment set), called once by
// each program that uses them before it loads the settings. Each file names
// its own in declare...Settings(), listed by registerNetwork().
#pragma once

namespace engine::extension {

// Idempotent: a test host may call it again.
void registerNetwork();

// Each file's own declarations, for registerNetwork() alone.
void declareHttpClientSettings();
void declareQuickHttpSettings();
void declareWebSocketSettings();

} // namespace engine::extension
