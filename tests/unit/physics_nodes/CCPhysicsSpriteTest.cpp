// The physics sprite's transform and rotation, built from its body: the
// table of positions, angles and anchor modes, rotation both ways, a sprite
// without a body (or whose body was freed) behaving as a sprite, and a frame
// name the cache does not hold refused by name.
#include "physics_nodes/CCPhysicsSprite.h"
#include "EngineTest.h"
#include "support/Checks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine::test {
namespace {

using extension::CCPhysicsSprite;

// Checks how a physics sprite shares position and rotation with a Chipmunk body, and what it falls
// back to without one. Each test starts with a sprite and a separate body, and attaches them with
// setCPBody only when it needs the link. From then on the tests change one side and read the
// other.
class CCPhysicsSpriteTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        sprite = new CCPhysicsSprite();
        sprite->setContentSize(CCSize(64, 32));
        sprite->setAnchorPoint(CCPoint(0.5f, 0.5f));
        body = cp61::cpBodyNew(1, 1);
    }
    void TearDown() override {
        sprite->release();
        // A test that frees the body itself sets the pointer to null, which prevents a second free
        // here.
        if (body) {
            cp61::cpBodyFree(body);
        }
        EngineTest::TearDown();
    }
    CCPhysicsSprite* sprite = nullptr;
    cpBody* body = nullptr;
};

TEST_F(CCPhysicsSpriteTest, TransformFollowsTheBody) {
    // The anchor of the 64 x 32 sprite lies at (32, 16). Unrotated, the origin is 100 - 32 = 68
    // and 100 - 16 = 84; ignoring the anchor leaves it at the body's position. After a quarter
    // turn the anchor offset becomes (-16, 32), giving 100 + 16 = 116 and 100 - 32 = 68.
    const struct {
        float angle;
        bool ignoreAnchor;
        float a, b, c, d, tx, ty;
    } rows[] = {
        {0, false, 1, 0, 0, 1, 68, 84},
        {0, true, 1, 0, 0, 1, 100, 100},
        {static_cast<float>(M_PI / 2), false, 0, 1, -1, 0, 116, 68},
    };
    sprite->setCPBody(body);
    for (const auto& r : rows) {
        cp61::cpBodySetPos(body, {100, 100});
        cp61::cpBodySetAngle(body, r.angle);
        sprite->ignoreAnchorPointForPosition(r.ignoreAnchor);
        CCAffineTransform t = sprite->nodeToParentTransform();
        EXPECT_NEAR(t.a, r.a, 1e-5) << r.angle;
        EXPECT_NEAR(t.b, r.b, 1e-5) << r.angle;
        EXPECT_NEAR(t.c, r.c, 1e-5) << r.angle;
        EXPECT_NEAR(t.d, r.d, 1e-5) << r.angle;
        EXPECT_NEAR(t.tx, r.tx, 1e-4) << r.angle;
        EXPECT_NEAR(t.ty, r.ty, 1e-4) << r.angle;
    }
    // The last row left the body at +pi/2. Body angles are counter-clockwise radians and node
    // rotation is clockwise degrees, hence -90.
    EXPECT_NEAR(sprite->getRotation(), -90, 1e-4);
    EXPECT_TRUE(sprite->isDirty());
}

TEST_F(CCPhysicsSpriteTest, RotationTurnsTheBodyUnlessItIsIgnored) {
    sprite->setCPBody(body);
    sprite->setRotation(90);
    EXPECT_FLOAT_EQ(cp61::cpBodyGetAngle(body), -90 * 0.017453292f);
    // The qualified call bypasses the override and reads the value stored in the node.
    EXPECT_FLOAT_EQ(sprite->CCSprite::getRotation(), 0) << "the node's own rotation stays";
    sprite->setIgnoreBodyRotation(true);
    sprite->setRotation(30);
    EXPECT_FLOAT_EQ(sprite->getRotation(), 30);
    EXPECT_FLOAT_EQ(cp61::cpBodyGetAngle(body), -90 * 0.017453292f) << "the body stays";
    // Ignoring the body's rotation does not detach its position: this still moves the body.
    sprite->setPosition(CCPoint(7, 8));
    EXPECT_FLOAT_EQ(cp61::cpBodyGetPos(body).x, 7);
    EXPECT_FLOAT_EQ(sprite->getPosition().y, 8);
    float x = 0, y = 0;
    sprite->getPosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 7);
    EXPECT_FLOAT_EQ(sprite->getPositionY(), 8);
}

TEST_F(CCPhysicsSpriteTest, WithoutABodyOrOnceItIsFreedItIsASprite) {
    sprite->setPosition(CCPoint(3, 4));
    sprite->setRotation(10);
    EXPECT_FLOAT_EQ(sprite->getPositionX(), 3);
    EXPECT_FLOAT_EQ(sprite->getRotation(), 10);
    CCAffineTransform plain = sprite->nodeToParentTransform();
    // About 3 - 31.5 - 2.8 = -31.3. Turning the wrong way would give about -25.7, well outside the
    // tolerance.
    EXPECT_NEAR(plain.tx, 3 - 32 * std::cos(10 * M_PI / 180) - 16 * std::sin(10 * M_PI / 180), 0.5);
    sprite->setCPBody(body);
    cp61::cpBodySetPos(body, {50, 60});
    EXPECT_FLOAT_EQ(sprite->getPositionX(), 50);
    cp61::cpBodyFree(body);
    body = nullptr;
    EXPECT_EQ(sprite->getCPBody(), nullptr);
    // The sprite keeps 50 from the body and does not return to the 3 set before it was attached.
    EXPECT_FLOAT_EQ(sprite->getPositionX(), 50) << "the last position it showed";
    sprite->setPosition(CCPoint(1, 2));
    EXPECT_FLOAT_EQ(sprite->getPositionX(), 1);
}

TEST_F(CCPhysicsSpriteTest, AFrameNameTheCacheDoesNotHoldIsRefusedByName) {
    // Within this scope the refusal arrives as a ScriptError that can be caught and its text
    // compared.
    ScriptCallScope scope;
    try {
        CCPhysicsSprite::createWithSpriteFrameName("nothere.png");
        ADD_FAILURE() << "no refusal";
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "Invalid spriteFrameName: nothere.png");
    }
}

} // namespace
} // namespace engine::test
