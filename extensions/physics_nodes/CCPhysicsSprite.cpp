// The physics sprite (CCPhysicsSprite.h).
#include "CCPhysicsSprite.h"

#include "support/Angles.h"
#include "support/Create.h"

#include <cmath>

namespace engine::extension {
namespace {
// Ties a sprite to a physics body that is looked up by serial on every call, and falls back to
// plain sprite behaviour when the lookup gives null. With a body, the setters write to the body
// alone; the position getters and the transform then copy its position back into the node. Angles
// change both unit and sign on the way, since the node counts degrees clockwise and the body
// radians counterclockwise.
constexpr float kRadiansToDegrees = 57.29578f;
} // namespace

CCPhysicsSprite* CCPhysicsSprite::create(const char* fileName) {
    return createInitialised<CCPhysicsSprite>([&](CCPhysicsSprite* s) { return s->initWithFile(fileName); });
}

CCPhysicsSprite* CCPhysicsSprite::create(const char* fileName, const CCRect& rect) {
    return createInitialised<CCPhysicsSprite>([&](CCPhysicsSprite* s) { return s->initWithFile(fileName, rect); });
}

CCPhysicsSprite* CCPhysicsSprite::createWithSpriteFrame(CCSpriteFrame* frame) {
    return createInitialised<CCPhysicsSprite>([&](CCPhysicsSprite* s) { return s->initWithSpriteFrame(frame); });
}

CCPhysicsSprite* CCPhysicsSprite::createWithSpriteFrameName(const char* name) {
    return createInitialised<CCPhysicsSprite>([&](CCPhysicsSprite* s) { return s->initWithSpriteFrameName(name); });
}

// Serials start at 1, so the initial id of 0 matches no object and yields null.
cpBody* CCPhysicsSprite::getCPBody() const { return static_cast<cpBody*>(cp61::objectById(m_bodyId)); }

void CCPhysicsSprite::syncPosition() const {
    if (cpBody* body = getCPBody()) {
        cp61::Vect p = cp61::cpBodyGetPos(body);
        // The stored position is the node's cache of the body's: the getters
        // are const in the node's interface, the node itself is not.
        const_cast<CCPhysicsSprite*>(this)->m_obPosition = CCPoint(p.x, p.y);
    }
}

void CCPhysicsSprite::setPosition(const CCPoint& position) {
    if (cpBody* body = getCPBody()) {
        cp61::cpBodySetPos(body, cp61::Vect{position.x, position.y});
        return;
    }
    CCSprite::setPosition(position);
}

const CCPoint& CCPhysicsSprite::getPosition() const {
    syncPosition();
    return CCSprite::getPosition();
}

void CCPhysicsSprite::getPosition(float* x, float* y) const {
    syncPosition();
    CCSprite::getPosition(x, y);
}

float CCPhysicsSprite::getPositionX() const {
    syncPosition();
    return CCSprite::getPositionX();
}

float CCPhysicsSprite::getPositionY() const {
    syncPosition();
    return CCSprite::getPositionY();
}

void CCPhysicsSprite::setRotation(float rotation) {
    cpBody* body = getCPBody();
    // Ignoring the body's rotation affects the angle alone; position still follows the body.
    if (m_bIgnoreBodyRotation || !body) {
        CCSprite::setRotation(rotation);
        return;
    }
    // The node's own angle stays as it was. For example, 90 degrees reaches the body as about
    // -1.5708 radians.
    cp61::cpBodySetAngle(body, -rotation * kDegreesToRadians);
}

float CCPhysicsSprite::getRotation() const {
    cpBody* body = getCPBody();
    if (m_bIgnoreBodyRotation || !body) {
        return CCSprite::getRotation();
    }
    return -cp61::cpBodyGetAngle(body) * kRadiansToDegrees;
}

CCAffineTransform CCPhysicsSprite::nodeToParentTransform() {
    cpBody* body = getCPBody();
    if (!body) {
        return CCSprite::nodeToParentTransform();
    }
    float c = 0;
    float s = 0;
    if (m_bIgnoreBodyRotation) {
        c = std::cos(m_fRotationX * kDegreesToRadians);
        // The negated angle gives the body's convention: 90 degrees makes c = 0 and s = -1.
        s = std::sin(-m_fRotationX * kDegreesToRadians);
    } else {
        // The body's rotation is already a (cosine, sine) pair.
        cp61::Vect rot = cp61::cpBodyGetRot(body);
        c = rot.x;
        s = rot.y;
    }
    cp61::Vect p = cp61::cpBodyGetPos(body);
    // Kept as the node's own position too, so that a sprite whose body is
    // freed stays where it was last drawn.
    m_obPosition = CCPoint(p.x, p.y);
    float ax = m_obAnchorPointInPoints.x;
    float ay = m_obAnchorPointInPoints.y;
    // Chosen so that the scaled and rotated anchor lands on p. With p (100, 50), anchor (10, 20),
    // scale 1, c = 0 and s = 1, the translation is (120, 40), which maps the anchor back to (100,
    // 50).
    float x = p.x - c * ax * m_fScaleX + s * ay * m_fScaleY;
    float y = p.y - s * ax * m_fScaleX - c * ay * m_fScaleY;
    // The anchor is added back unscaled and unrotated, so at scale 1 without rotation the node's
    // origin sits on p.
    if (m_bIgnoreAnchorPointForPosition) {
        x += ax;
        y += ay;
    }
    m_sTransform = CCAffineTransformMake(c * m_fScaleX, s * m_fScaleX, -s * m_fScaleY, c * m_fScaleY, x, y);
    return m_sTransform;
}

} // namespace engine::extension
