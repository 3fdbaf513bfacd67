// What the director's files share and nothing else includes: the director
// sharedDirector() made, read without making one.
#pragma once

namespace engine {

class CCDirector;

// The shared director, or null before the first is made and after its end.
CCDirector* existingDirector();

} // namespace engine
