#include "touch_dispatcher/CCTouch.h"

#include "CCDirector.h"

namespace engine {

CCPoint CCTouch::getLocation() const { return CCDirector::sharedDirector()->convertToGL(m_point); }

CCPoint CCTouch::getPreviousLocation() const { return CCDirector::sharedDirector()->convertToGL(m_prevPoint); }

CCPoint CCTouch::getStartLocation() const { return CCDirector::sharedDirector()->convertToGL(m_startPoint); }

CCPoint CCTouch::getDelta() const { return getLocation() - getPreviousLocation(); }

} // namespace engine
