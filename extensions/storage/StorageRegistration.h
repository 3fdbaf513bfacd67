// The local store's registration: its file among the names kept in a
// writable directory (platform/linux/WritableNames.h), called once by each
// program that opens it before it chooses the game's directory.
#pragma once

namespace engine::extension {

// Idempotent: a test host may call it again.
void registerStorage();

} // namespace engine::extension
