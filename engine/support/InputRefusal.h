// Refusals of outside input that the client handles, in its own words: a
// file, an answer or an entry that is not taken, and why. They are logged as
// "Input refused: <file>: <reason>", never as "Assert failed: ...", so a
// studio grepping its logs for assertions finds crashes only. The texts the
// engine has always printed for a resource keep CCCheck and its "Assert
// failed:". support/Checks.h's table holds this kind beside the others.
#pragma once

#include <string>

namespace engine {

// Logs "Input refused: <file>: <reason>" (the file part left out when file
// is empty); false, so a caller may return it.
bool ccRefuseInput(const std::string& file, const std::string& reason);

} // namespace engine

// The condition; when it fails, the refusal is logged (file and reason are
// evaluated only then).
#define CCRefuseInput(cond, file, reason) (static_cast<bool>(cond) || ::engine::ccRefuseInput((file), (reason)))
