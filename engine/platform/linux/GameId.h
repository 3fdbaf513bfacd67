// The game id: the name of a game's own directory under the user's data
// directory, so that two games on one account never share their saves.
//
// A bundle names its game with the setting app.game_id (a name, not a
// path: 1 to 64 letters, digits, ".", "_" and "-", not "." or ".."). A
// bundle that names none gets a name made from where it lies: the last
// directory name of its canonical path, made safe to the same alphabet, "-"
// and the first 8 hex digits of the FNV-1a 64-bit hash of that whole path,
// so two installs' bin/Resources/ differ, and a bundle that is moved starts
// afresh. The hash is written out here so that the name stays the same
// across builds and machines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// The setting a bundle's velmo.settings names its game with.
constexpr const char* kGameIdSetting = "app.game_id";
constexpr size_t kMaxGameIdLength = 64;

// Empty when text is a game id; else the one line that refuses it as the
// value of app.game_id, naming the key, the rule and what breaks it
// ("setting app.game_id = a/b is not a game id (...): it holds \"/\""), a
// byte that cannot be printed shown as \xNN. A name the client keeps in a
// writable directory (WritableNames.h: "tmpdir", "jsb.sqlite", ...) is no
// game id either.
std::string gameIdProblem(const std::string& text);

// The name a bundle without an id gets from its directory's canonical path
// (the path as given when it has none, a trailing "/" ignored); always a
// valid game id.
std::string derivedGameId(const std::string& bundleDirectory);

// FNV-1a, 64 bits, over the bytes of text.
uint64_t fnv1a64(const std::string& text);

} // namespace engine
