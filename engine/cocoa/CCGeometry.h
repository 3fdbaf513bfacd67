// The geometry value records: points (also used as 2D vectors), sizes and
// rectangles. Plain values, copied by value and never reference counted.
// Equality is fuzzy: two coordinates are equal when they differ by strictly
// less than FLT_EPSILON.
#pragma once

namespace engine {

class CCSize;

class CCPoint {
public:
    float x;
    float y;

    constexpr CCPoint() : x(0), y(0) {}
    constexpr CCPoint(float px, float py) : x(px), y(py) {}
    constexpr CCPoint(const CCPoint& other) = default;
    // (width, height) of the size.
    constexpr CCPoint(const CCSize& size);
    CCPoint& operator=(const CCPoint& other) = default;
    void setPoint(float x, float y);

    CCPoint operator+(const CCPoint& right) const;
    CCPoint operator-(const CCPoint& right) const;
    CCPoint operator-() const;
    CCPoint operator*(float a) const;
    // Precondition: a is not 0 ("CCPoint division by 0.").
    CCPoint operator/(float a) const;

    bool equals(const CCPoint& target) const;

    float getLength() const;
    float getLengthSq() const;
    float dot(const CCPoint& other) const;
    // Turned 90 degrees counter-clockwise: (-y, x).
    CCPoint getPerp() const;
    float getAngle() const;
    // This divided by its length; (1, 0) for the zero vector.
    CCPoint normalize() const;
    CCPoint lerp(const CCPoint& other, float alpha) const;
    // The complex product of the two points.
    CCPoint rotate(const CCPoint& other) const;
    CCPoint rotateByAngle(const CCPoint& pivot, float angle) const;

    static CCPoint forAngle(float a);
};

class CCSize {
public:
    float width;
    float height;

    constexpr CCSize() : width(0), height(0) {}
    constexpr CCSize(float w, float h) : width(w), height(h) {}
    constexpr CCSize(const CCSize& other) = default;
    CCSize& operator=(const CCSize& other) = default;
    void setSize(float width, float height);
    bool equals(const CCSize& target) const;
};

constexpr CCPoint::CCPoint(const CCSize& size) : x(size.width), y(size.height) {}

class CCRect {
public:
    CCPoint origin;
    CCSize size;

    constexpr CCRect() = default;
    // Negative widths and heights are kept as given.
    constexpr CCRect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr CCRect(const CCRect& other) = default;
    CCRect& operator=(const CCRect& other) = default;
    void setRect(float x, float y, float width, float height);

    float getMinX() const { return origin.x; }
    float getMinY() const { return origin.y; }
    float getMaxX() const { return origin.x + size.width; }
    float getMaxY() const { return origin.y + size.height; }

    bool equals(const CCRect& rect) const;
    // Edges and corners count as inside.
    bool containsPoint(const CCPoint& point) const;
    // Rectangles that only touch intersect.
    bool intersectsRect(const CCRect& rect) const;
};

// Constant-initialised, so they are ready before any engine code runs.
inline constexpr CCPoint CCPointZero{};
inline constexpr CCSize CCSizeZero{};
inline constexpr CCRect CCRectZero{};

} // namespace engine
