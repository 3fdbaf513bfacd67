// A sprite whose position and rotation are those of a physics body: the
// getters read the body, the setters move it, and the transform is built
// from the body at every request. The body is held by its serial (not
// owned): once it is freed the sprite has none and behaves as a sprite.
#pragma once

#include "ChipmunkShim.h"
#include "sprite_nodes/CCSprite.h"

namespace engine::extension {

class CCPhysicsSprite : public CCSprite {
public:
    CCPhysicsSprite() = default;
    ~CCPhysicsSprite() override = default;

    // New, initialised and autoreleased; null when the initialiser fails.
    static CCPhysicsSprite* create(const char* fileName);
    static CCPhysicsSprite* create(const char* fileName, const CCRect& rect);
    static CCPhysicsSprite* createWithSpriteFrame(CCSpriteFrame* frame);
    static CCPhysicsSprite* createWithSpriteFrameName(const char* name);

    bool isIgnoreBodyRotation() const { return m_bIgnoreBodyRotation; }
    void setIgnoreBodyRotation(bool ignore) { m_bIgnoreBodyRotation = ignore; }
    // The body, or null when none was set or it was freed.
    cpBody* getCPBody() const;
    void setCPBody(cpBody* body) { m_bodyId = cp61::objectId(body); }

    // Without a body these are the sprite's own.
    void setPosition(const CCPoint& position) override;
    const CCPoint& getPosition() const override;
    void getPosition(float* x, float* y) const override;
    float getPositionX() const override;
    float getPositionY() const override;
    void setRotation(float rotation) override;
    float getRotation() const override;
    CCAffineTransform nodeToParentTransform() override;
    // Always true: a batch node refreshes the sprite's quad at every update.
    bool isDirty() override { return true; }

private:
    // Copies the body's position into the node's stored one.
    void syncPosition() const;

    bool m_bIgnoreBodyRotation = false;
    uint64_t m_bodyId = 0;
};

} // namespace engine::extension
