/*
 * Converts a touch's stored view points to GL coordinates on each call; the delta subtracts
 * converted points, so upward movement is positive.
 */
#include "touch_dispatcher/CCTouch.h"

#include "platform/Stage.h"

namespace engine {

CCPoint CCTouch::getLocation() const { return stageConvertToGL(m_point); }

CCPoint CCTouch::getPreviousLocation() const { return stageConvertToGL(m_prevPoint); }

CCPoint CCTouch::getStartLocation() const { return stageConvertToGL(m_startPoint); }

CCPoint CCTouch::getDelta() const { return getLocation() - getPreviousLocation(); }

} // namespace engine
