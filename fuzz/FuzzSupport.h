// Shared set-up of the fuzz targets (the client's list of its parts, and
// its end for the corpus driver): the inflate limit lowered so an input
// cannot make a target allocate for long (images keep the product's own
// dimension limit, which is what must hold), a memory file for readers
// that take a path, the loopback listener of the network targets, the
// off-screen view of the text-input targets and their checks. The support
// also gives the leak checker tools/lsan.supp, so a target runs as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {
class CCEGLView;
}

namespace engine::fuzz {

// Runs the client's list of its parts and sets the inflate limit
// low; once per process, or again after a target reset the settings.
void initialiseLimits(bool again = false);
// Runs the client's end, as its main does once the frame loop has stopped:
// the corpus driver's, after the last input (libFuzzer ends the process
// itself).
void endRun();
// A path whose content is exactly the given bytes (a memory file reopened by
// its /proc name), valid until the next call.
std::string memoryFile(const uint8_t* data, size_t size);
// A socket listening on 127.0.0.1 at a port of the system's choice, put in
// *port (host order); -1 when none can be made.
int listenLoopback(uint16_t* port);
// Writes all the bytes, or stops at the first failure (false); a closed
// peer raises no signal.
bool sendAll(int fd, const void* bytes, size_t size);
// The off-screen 64 x 64 view as the director's, made once; null when no GL
// context can be had (the target then checks nothing).
CCEGLView* sharedView();
// Ends the run (a finding) when a property the target checks does not hold.
void require(bool holds);
// The characters of a UTF-8 text: its bytes that begin one.
int utf8Characters(const std::string& text);
// The next bytes of the input from position i, as many as the byte at i
// says modulo limit and no more than are left; i moves past them.
std::string takeBytes(const uint8_t* data, size_t size, size_t& i, size_t limit);

} // namespace engine::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
