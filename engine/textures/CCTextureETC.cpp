// The ETC loader of a platform without an ETC decoder.
#include "textures/CCTextureETC.h"

namespace engine {

CCTextureETC::CCTextureETC() : m_uName(0), m_uWidth(0), m_uHeight(0) {}

CCTextureETC::~CCTextureETC() = default;

bool CCTextureETC::initWithFile(const char* /*file*/) { return false; }

} // namespace engine
