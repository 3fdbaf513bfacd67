/*
 * Arithmetic and comparison for the geometry values. The operators return new values and leave
 * their operands alone; only the set methods change an object. Rotation is built from complex
 * multiplication, and the rectangle tests work on the minimum and maximum edges.
 */
#include "cocoa/CCGeometry.h"

#include "ccMacros.h"

#include <cfloat>
#include <cmath>

namespace engine {

namespace {
// The tolerance is absolute. From magnitude 1 upwards neighbouring floats are at least FLT_EPSILON
// apart, so there only identical values pass. NaN equals nothing.
bool fuzzyEqual(float a, float b) { return std::fabs(a - b) < FLT_EPSILON; }
} // namespace

void CCPoint::setPoint(float newX, float newY) {
    x = newX;
    y = newY;
}

CCPoint CCPoint::operator+(const CCPoint& right) const { return CCPoint(x + right.x, y + right.y); }

CCPoint CCPoint::operator-(const CCPoint& right) const { return CCPoint(x - right.x, y - right.y); }

CCPoint CCPoint::operator-() const { return CCPoint(-x, -y); }

CCPoint CCPoint::operator*(float a) const { return CCPoint(x * a, y * a); }

CCPoint CCPoint::operator/(float a) const {
    CCAssert(a != 0, "CCPoint division by 0.");
    return CCPoint(x / a, y / a);
}

bool CCPoint::equals(const CCPoint& target) const { return fuzzyEqual(x, target.x) && fuzzyEqual(y, target.y); }

float CCPoint::getLength() const { return sqrtf(x * x + y * y); }

// Spares the square root, which is enough for comparing lengths.
float CCPoint::getLengthSq() const { return dot(*this); }

float CCPoint::dot(const CCPoint& other) const { return x * other.x + y * other.y; }

CCPoint CCPoint::getPerp() const { return CCPoint(-y, x); }

// In radians, from -pi to pi, measured from the positive x axis.
float CCPoint::getAngle() const { return atan2f(y, x); }

CCPoint CCPoint::normalize() const {
    float length = getLength();
    // Handled first because operator/ asserts on a zero divisor.
    if (length == 0.f) {
        return CCPoint(1.f, 0.f);
    }
    return *this / length;
}

// alpha is not clamped: 0 gives this point, 1 gives other, and values outside go beyond them. From
// (0, 0) to (10, 20), 0.25 gives (2.5, 5).
CCPoint CCPoint::lerp(const CCPoint& other, float alpha) const { return *this * (1.f - alpha) + other * alpha; }

// Angles add and lengths multiply, so other must have length 1 for a pure rotation. (2, 0) with
// (0, 1) gives (0, 2).
CCPoint CCPoint::rotate(const CCPoint& other) const {
    return CCPoint(x * other.x - y * other.y, x * other.y + y * other.x);
}

// Moves the pivot to the origin, turns by the unit vector of the angle in radians, and moves back.
// (2, 1) about (1, 1) by pi/2 gives about (1, 2).
CCPoint CCPoint::rotateByAngle(const CCPoint& pivot, float angle) const {
    return pivot + (*this - pivot).rotate(CCPoint::forAngle(angle));
}

CCPoint CCPoint::forAngle(float a) { return CCPoint(cosf(a), sinf(a)); }

void CCSize::setSize(float newWidth, float newHeight) {
    width = newWidth;
    height = newHeight;
}

bool CCSize::equals(const CCSize& target) const {
    return fuzzyEqual(width, target.width) && fuzzyEqual(height, target.height);
}

void CCRect::setRect(float x, float y, float width, float height) {
    origin.x = x;
    origin.y = y;
    size.width = width;
    size.height = height;
}

bool CCRect::equals(const CCRect& rect) const { return origin.equals(rect.origin) && size.equals(rect.size); }

bool CCRect::containsPoint(const CCPoint& point) const {
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

// The rectangles miss each other only if one ends strictly before the other begins on some axis.
bool CCRect::intersectsRect(const CCRect& rect) const {
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() ||
             rect.getMaxY() < getMinY());
}

} // namespace engine
