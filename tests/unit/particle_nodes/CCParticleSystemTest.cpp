// The emitter without a renderer: emission edges, the two modes against their
// recurrence and closed form with every variance 0, the position types under
// moving nodes, the order of the random draws, a seeded run's hash, deaths,
// auto-removal and the count refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "DirectorTest.h"
#include "ParticleTestSupport.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "particle_nodes/CCParticleSystem.h"
#include "support/Checks.h"
#include "support/Settings.h"
#include "support/ccRandom.h"
#include "unit/effects/GridTestSupport.h"

namespace engine::test {
namespace {

// Checks the emitter's simulation by stepping update with chosen time steps and reading the
// particle records. RecordingEmitter takes the place of a renderer: handed collects the positions
// that one or more updates pass on, so tests clear it before the step they look at. Most
// expectations rest on one order inside update: births first, then ageing and movement of the live
// records, newborn ones included, and the post step last.
class ParticleSystemTest : public DirectorTest {
protected:
    // The settings are shared by the whole process. Without the reset, a cap of 1000 set by one
    // test would still hold for the tests that run after it.
    void TearDown() override {
        Settings::shared().reset();
        DirectorTest::TearDown();
    }
};

// Rate, duration, dt and steps describe the run; count, active and elapsed are what it must leave
// behind.
struct EmissionCase {
    const char* name;
    float rate;
    float duration;
    float dt;
    int steps;
    unsigned int count;
    bool active;
    float elapsed;
};

// A counter gathers time and pays one interval for each birth while it is greater than the
// interval. At rate 8 the interval is 0.125: 80 equal steps give 79 births, since the first only
// reaches the limit. One step of 0.5 pays three times, 0.5, 0.375 and 0.25, and stops at 0.125.
// The time steps are exact binary fractions, so the equal case really is equal.
TEST_F(ParticleSystemTest, EmissionEdges) {
    const EmissionCase cases[] = {
        // Rate 0: nothing emitted, no time counted, so the duration never ends it.
        {"rate 0", 0, 1, 0.125f, 16, 0, true, 0},
        // A counter exactly equal to 1 / rate does not emit yet.
        {"counter equal to the interval", 4, -1, 0.25f, 1, 0, true, 0.25f},
        {"counter past the interval", 4, -1, 0.25f, 2, 1, true, 0.5f},
        // Duration -1 never stops by itself.
        {"duration -1", 8, -1, 0.125f, 80, 79, true, 10},
        // Duration 0 stops after the first update, which emits what it allows.
        {"duration 0, one long frame", 8, 0, 0.5f, 1, 3, false, 0},
        {"duration 0, later frames", 8, 0, 0.5f, 3, 3, false, 0},
    };
    for (const EmissionCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEmitter* e = RecordingEmitter::make(1000);
        // A life of 100 s outlasts every run in the table, so no death can lower the counts.
        steady(e, c.rate, 100);
        e->setDuration(c.duration);
        for (int i = 0; i < c.steps; ++i) {
            e->update(c.dt);
        }
        EXPECT_EQ(e->getParticleCount(), c.count);
        EXPECT_EQ(e->isActive(), c.active);
        // Stopping sets the elapsed time to the duration, so the rows with duration 0 read 0
        // although time has passed.
        EXPECT_FLOAT_EQ(e->elapsed(), c.elapsed);
    }
}

TEST_F(ParticleSystemTest, LongFrameBirthsShareTheEmitterPosition) {
    RecordingEmitter* e = RecordingEmitter::make(10);
    steady(e, 8, 100);
    e->setPosition(CCPoint(5, 7));
    e->update(0.5f);
    ASSERT_EQ(e->getParticleCount(), 3u);
    // Three births fall within one step of 0.5 s. They all record where the emitter is during that
    // update; no position is interpolated for the moments in between.
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(e->particles()[i].startPos.x, 5);
        EXPECT_FLOAT_EQ(e->particles()[i].startPos.y, 7);
    }
}

TEST_F(ParticleSystemTest, FullEmitterStopsCountingUntilADeath) {
    // Three slots filled by hand, all dying in the fourth frame: had the
    // counter gone on while full, the fifth frame would refill every slot.
    RecordingEmitter* e = RecordingEmitter::make(3);
    steady(e, 8, 100);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(e->addParticle());
        e->particles()[i].timeToLive = 0.45f;
    }
    // After three steps a life of 0.45 is down to 0.075, and the fourth step ends it. Births come
    // before ageing, so the emitter still counts as full in that frame and its counter stays at 0.
    // The fifth frame brings the counter to 0.125, equal to the interval, and the sixth to 0.25,
    // which yields one birth.
    const unsigned int expected[] = {3, 3, 3, 0, 0, 1};
    for (unsigned int want : expected) {
        e->update(0.125f);
        EXPECT_EQ(e->getParticleCount(), want);
    }
}

TEST_F(ParticleSystemTest, InvisibleEmitterEmitsButDoesNotAge) {
    RecordingEmitter* e = RecordingEmitter::make(100);
    steady(e, 8, 1);
    // The counter reaches 0.25, pays for one birth and keeps 0.125. Because of that remainder,
    // each of the four hidden steps below gives exactly one more particle, five in all.
    e->update(0.25f);
    ASSERT_EQ(e->getParticleCount(), 1u);
    const float life = e->particles()[0].timeToLive;
    e->setVisible(false);
    e->handed.clear();
    for (int i = 0; i < 4; ++i) {
        e->update(0.125f);
    }
    EXPECT_EQ(e->getParticleCount(), 5u);
    EXPECT_FLOAT_EQ(e->particles()[0].timeToLive, life);
    EXPECT_TRUE(e->handed.empty());
    // The index is set back to 0 at the start of an update and moves on only as records are
    // processed, which doesn't happen while the emitter is hidden.
    EXPECT_EQ(e->particleIndex(), 0u);
    // The post step runs also while invisible.
    EXPECT_EQ(e->postSteps, 5);
    e->setVisible(true);
    e->update(0.125f);
    // Only the visible step is taken off the life. The half second spent hidden is not made up for
    // later.
    EXPECT_FLOAT_EQ(e->particles()[0].timeToLive, life - 0.125f);
}

// Twelve steps of 0.125 s go past the duration of 1, so emission has stopped, while lives of 10 s
// keep the particles there. Resetting does not remove them itself: it leaves them without
// remaining life, and the next update clears them out even with a step of 0.
TEST_F(ParticleSystemTest, ResetThenUpdateZeroKillsEveryParticle) {
    RecordingEmitter* e = RecordingEmitter::make(100);
    steady(e, 8, 10);
    e->setDuration(1);
    for (int i = 0; i < 12; ++i) {
        e->update(0.125f);
    }
    ASSERT_FALSE(e->isActive());
    ASSERT_GT(e->getParticleCount(), 0u);
    e->resetSystem();
    EXPECT_TRUE(e->isActive());
    EXPECT_EQ(e->elapsed(), 0);
    e->update(0);
    EXPECT_EQ(e->getParticleCount(), 0u);
}

TEST_F(ParticleSystemTest, StopSystemLetsParticlesRunOut) {
    RecordingEmitter* e = RecordingEmitter::make(100);
    steady(e, 8, 1);
    e->setDuration(3);
    for (int i = 0; i < 4; ++i) {
        e->update(0.125f);
    }
    e->stopSystem();
    EXPECT_FALSE(e->isActive());
    // Only half a second has passed, but stopping moves the elapsed time straight to the full
    // duration of 3.
    EXPECT_FLOAT_EQ(e->elapsed(), 3);
    const unsigned int live = e->getParticleCount();
    ASSERT_GT(live, 0u);
    e->update(0.125f);
    // The count stays the same because births have ended and no particle has used up its life of 1
    // s yet. The eight steps after this one take even the youngest past it.
    EXPECT_EQ(e->getParticleCount(), live);
    for (int i = 0; i < 8; ++i) {
        e->update(0.125f);
    }
    EXPECT_EQ(e->getParticleCount(), 0u);
}

struct GravityCase {
    const char* name;
    CCPoint gravity;
    float speed, angle, radial, tangential;
};

TEST_F(ParticleSystemTest, GravityModeFollowsItsRecurrence) {
    const GravityCase cases[] = {
        {"gravity only", CCPoint(0, -90), 0, 0, 0, 0},
        {"speed up", CCPoint(0, 0), 40, 90, 0, 0},
        {"radial and tangential", CCPoint(3, -5), 30, 30, 12, -7},
    };
    const float dt = 0.125f;
    for (const GravityCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEmitter* e = RecordingEmitter::make(1);
        // A step of 0.125 is longer than the interval of 0.1, so the particle is born in the first
        // update. With room for a single one, no second birth can disturb the run.
        steady(e, 10, 100);
        e->setGravity(c.gravity);
        e->setSpeed(c.speed);
        e->setAngle(c.angle);
        e->setRadialAccel(c.radial);
        e->setTangentialAccel(c.tangential);
        e->setSourcePosition(CCPoint(1, 2));
        // The model: born in the first update, then moved in the same one.
        const float a = c.angle * 0.017453292f;
        CCPoint dir = CCPoint(std::cos(a), std::sin(a)) * c.speed;
        CCPoint pos(1, 2);
        for (int k = 1; k <= 12; ++k) {
            e->handed.clear();
            e->update(dt);
            // The radial direction points from the emitter's origin to the position before this
            // step. At the origin itself it has no direction, so zero is used there instead of
            // dividing by a length of 0.
            CCPoint radial = (pos.x != 0 || pos.y != 0) ? pos.normalize() : CCPointZero;
            // The tangential direction is the radial one turned a quarter counter-clockwise.
            CCPoint tangential(-radial.y, radial.x);
            CCPoint accel = radial * c.radial + tangential * c.tangential + c.gravity;
            // Velocity is updated first and the position then moves with the new velocity;
            // swapping the two would give another path. With gravity -90 and a step of 0.125, the
            // first velocity is -11.25, and y goes from 2 to 2 - 1.40625 = 0.59375.
            dir = dir + accel * dt;
            pos = pos + dir * dt;
            ASSERT_EQ(e->handed.size(), 1u);
            EXPECT_NEAR(e->handed[0].x, pos.x, 1e-4) << "step " << k;
            EXPECT_NEAR(e->handed[0].y, pos.y, 1e-4) << "step " << k;
        }
    }
}

TEST_F(ParticleSystemTest, RadiusModeFollowsItsClosedForm) {
    struct Case {
        const char* name;
        float angle, startRadius, endRadius, rotate;
    };
    const Case cases[] = {
        {"shrinking", 30, 40, 10, 90},
        {"constant radius (-1)", 0, 25, -1, -45},
    };
    const float dt = 0.125f;
    const float life = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEmitter* e = RecordingEmitter::make(1);
        steady(e, 10, life);
        e->setEmitterMode(kCCParticleModeRadius);
        e->setAngle(c.angle);
        e->setStartRadius(c.startRadius);
        e->setEndRadius(c.endRadius);
        e->setRotatePerSecond(c.rotate);
        // The birth position is replaced by the first update.
        e->setSourcePosition(CCPoint(100, 100));
        // An end radius of -1 means that the radius stays as it started. Otherwise it changes
        // evenly over the life: from 40 to 10 in 4 s is -7.5 a second.
        const float deltaRadius = c.endRadius == -1 ? 0 : (c.endRadius - c.startRadius) / life;
        // Twenty steps reach 2.5 s, well within the life of 4. In the shrinking case the radius is
        // then 40 - 18.75 = 21.25 and the angle 30 + 225 = 255 degrees.
        for (int k = 1; k <= 20; ++k) {
            e->handed.clear();
            e->update(dt);
            const double t = k * dt;
            const double angle = c.angle * 0.017453292 + c.rotate * 0.017453292 * t;
            const double radius = c.startRadius + deltaRadius * t;
            ASSERT_EQ(e->handed.size(), 1u);
            // Both coordinates are negated, so angle 0 puts the particle to the left of the
            // emitter. The tolerance is wider than in gravity mode because the emitter adds up its
            // angle and radius in floats, step by step.
            EXPECT_NEAR(e->handed[0].x, -std::cos(angle) * radius, 1e-3) << "step " << k;
            EXPECT_NEAR(e->handed[0].y, -std::sin(angle) * radius, 1e-3) << "step " << k;
        }
    }
}

TEST_F(ParticleSystemTest, PositionTypesUnderMovingEmitterAndParent) {
    // A still particle born at the emitter's origin, then the emitter and
    // its parent move; where the particle is seen, in world space.
    struct Case {
        const char* name;
        tCCPositionType type;
        float emitterMove, parentMove;
        float worldX;
    };
    // The particle is born at world x 100 + 10 = 110. A free one stays there whatever moves. A
    // relative one follows the parent but not the emitter, hence 115 when the parent moves by 5. A
    // grouped one follows both: 120 or 115.
    const Case cases[] = {
        {"free, emitter moves", kCCPositionTypeFree, 10, 0, 110},
        {"free, parent moves", kCCPositionTypeFree, 0, 5, 110},
        {"relative, emitter moves", kCCPositionTypeRelative, 10, 0, 110},
        {"relative, parent moves", kCCPositionTypeRelative, 0, 5, 115},
        {"grouped, emitter moves", kCCPositionTypeGrouped, 10, 0, 120},
        {"grouped, parent moves", kCCPositionTypeGrouped, 0, 5, 115},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* parent = CCNode::create();
        parent->setPosition(CCPoint(100, 0));
        RecordingEmitter* e = RecordingEmitter::make(1);
        steady(e, 10, 100);
        e->setPositionType(c.type);
        e->setPosition(CCPoint(10, 0));
        parent->addChild(e);
        // The birth has to happen while both nodes are still at their first places, since that is
        // where the emitter notes the particle's start.
        e->update(0.125f);
        e->setPosition(CCPoint(10 + c.emitterMove, 0));
        parent->setPosition(CCPoint(100 + c.parentMove, 0));
        e->handed.clear();
        e->update(0.125f);
        ASSERT_EQ(e->handed.size(), 1u);
        // Positions are handed on in the emitter's own space, so they are converted with its new
        // transform. For a free particle after a move of 10, the handed x must be -10 to cancel
        // the move out.
        EXPECT_NEAR(e->convertToWorldSpace(e->handed[0]).x, c.worldX, 1e-4);
    }
}

TEST_F(ParticleSystemTest, RotationIsDirectionFollowsTheVelocity) {
    RecordingEmitter* e = RecordingEmitter::make(1);
    steady(e, 10, 100);
    e->setAngle(90);
    e->setSpeed(50);
    e->setRotationIsDir(true);
    e->update(0.125f);
    ASSERT_EQ(e->getParticleCount(), 1u);
    // Directions count counter-clockwise and node rotations clockwise, so a velocity pointing
    // straight up at 90 degrees gives a rotation of -90.
    EXPECT_NEAR(e->particles()[0].rotation, -90, 1e-3);
}

// The value a variance multiplies, from the next number of the sequence.
float nextR() { return 2.0f * (static_cast<float>(ccRandom()) / 2147483648.0f) - 1.0f; }

// Each property gets its own base and variance, so a value computed from the wrong random number
// doesn't match. The order is part of the behaviour: moving one draw would change what every later
// property receives, and with it each seeded run.
TEST_F(ParticleSystemTest, BirthDrawsInItsFixedOrder) {
    RecordingEmitter* e = RecordingEmitter::make(1);
    e->setLife(2);
    e->setLifeVar(1);
    e->setSourcePosition(CCPoint(3, 4));
    e->setPosVar(CCPoint(5, 6));
    e->setStartColor({0.5f, 0.5f, 0.5f, 0.5f});
    e->setStartColorVar({0.1f, 0.2f, 0.3f, 0.4f});
    e->setEndColor({0.4f, 0.4f, 0.4f, 0.4f});
    e->setEndColorVar({0.05f, 0.06f, 0.07f, 0.08f});
    e->setStartSize(10);
    e->setStartSizeVar(3);
    e->setEndSize(20);
    e->setEndSizeVar(4);
    e->setStartSpin(30);
    e->setStartSpinVar(10);
    e->setEndSpin(60);
    e->setEndSpinVar(5);
    e->setAngle(45);
    e->setAngleVar(15);
    e->setSpeed(100);
    e->setSpeedVar(20);
    e->setRadialAccel(7);
    e->setRadialAccelVar(2);
    e->setTangentialAccel(9);
    e->setTangentialAccelVar(3);

    // The same seed is used twice. The first pass writes down the coming numbers, each mapped to
    // the range -1 to 1; the second lets the birth consume them from the start.
    ccSeedRandom(1234);
    float r[20];
    for (float& v : r) {
        v = nextR();
    }
    ccSeedRandom(1234);
    ASSERT_TRUE(e->addParticle());
    const sCCParticle& p = e->particles()[0];
    // With a life of 2 and a variance of 1 the result stays between 1 and 3, so the rates of
    // change below never divide by 0.
    const float life = 2 + 1 * r[0];
    EXPECT_FLOAT_EQ(p.timeToLive, life);
    EXPECT_FLOAT_EQ(p.pos.x, 3 + 5 * r[1]);
    EXPECT_FLOAT_EQ(p.pos.y, 4 + 6 * r[2]);
    EXPECT_FLOAT_EQ(p.color.r, 0.5f + 0.1f * r[3]);
    EXPECT_FLOAT_EQ(p.color.a, 0.5f + 0.4f * r[6]);
    // Green takes r[4] for its start and r[8] for its end, because the four start channels are
    // drawn before the four end channels. What is stored is the change per second, not the end
    // colour.
    EXPECT_FLOAT_EQ(p.deltaColor.g, ((0.4f + 0.06f * r[8]) - (0.5f + 0.2f * r[4])) / life);
    const float startSize = 10 + 3 * r[11];
    EXPECT_FLOAT_EQ(p.size, startSize);
    EXPECT_FLOAT_EQ(p.deltaSize, ((20 + 4 * r[12]) - startSize) / life);
    const float startSpin = 30 + 10 * r[13];
    EXPECT_FLOAT_EQ(p.rotation, startSpin);
    EXPECT_FLOAT_EQ(p.deltaRotation, ((60 + 5 * r[14]) - startSpin) / life);
    const float a = (45 + 15 * r[15]) * 0.017453292f;
    const float s = 100 + 20 * r[16];
    EXPECT_FLOAT_EQ(p.dir.x, std::cos(a) * s);
    EXPECT_FLOAT_EQ(p.dir.y, std::sin(a) * s);
    EXPECT_FLOAT_EQ(p.radialAccel, 7 + 2 * r[17]);
    EXPECT_FLOAT_EQ(p.tangentialAccel, 9 + 3 * r[18]);
    // Nothing more was drawn: the next number is r[19].
    EXPECT_FLOAT_EQ(nextR(), r[19]);
}

TEST_F(ParticleSystemTest, EndSizeSentinelDrawsNoValue) {
    RecordingEmitter* e = RecordingEmitter::make(1);
    steady(e, 10, 1);
    // Only the start size varies here, yet it still takes the twelfth number. A variance of 0 uses
    // up its draw all the same, whereas the end size that means "same as the start" skips it.
    e->setStartSizeVar(3);
    ccSeedRandom(99);
    float r[12];
    for (float& v : r) {
        v = nextR();
    }
    ccSeedRandom(99);
    ASSERT_TRUE(e->addParticle());
    // Draws: life, x, y, 4 + 4 colours, start size; then the spins, no end size.
    EXPECT_FLOAT_EQ(e->particles()[0].size, 4 + 3 * r[11]);
    EXPECT_EQ(e->particles()[0].deltaSize, 0);
}

// FNV-1a over the live records' bytes.
uint64_t hashLive(CCParticleSystem* e) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned int i = 0; i < e->getParticleCount(); ++i) {
        unsigned char bytes[sizeof(sCCParticle)];
        // Hashing raw bytes takes in the last bit of each float, so the comparison is about
        // identical records and not merely similar ones.
        std::memcpy(bytes, &e->particles()[i], sizeof(sCCParticle));
        for (unsigned char b : bytes) {
            // The unsigned product wraps modulo 2^64, which is well defined and part of how this
            // hash works.
            h = (h ^ b) * 1099511628211ull;
        }
    }
    return h;
}

void variedEmitter(CCParticleSystem* e) {
    steady(e, 40, 2);
    e->setLifeVar(1.5f);
    e->setPosVar(CCPoint(20, 10));
    e->setStartColorVar({0.5f, 0.5f, 0.5f, 0.5f});
    e->setEndColorVar({0.5f, 0.5f, 0.5f, 0.5f});
    e->setStartSizeVar(3);
    e->setEndSize(1);
    // An end size of 1 with a variance of 2 could come out as low as -1. That is why the seeded
    // run checks that no size ever falls below 0.
    e->setEndSizeVar(2);
    e->setStartSpinVar(90);
    e->setAngleVar(180);
    e->setSpeed(30);
    e->setSpeedVar(10);
    e->setGravity(CCPoint(0, -20));
    e->setRadialAccelVar(5);
    e->setTangentialAccelVar(5);
}

uint64_t seededRun(unsigned int seed) {
    RecordingEmitter* e = RecordingEmitter::make(64);
    variedEmitter(e);
    // Seeding comes after the emitter is made and set up, so the run starts from the same point of
    // the sequence each time.
    ccSeedRandom(seed);
    uint64_t h = 0;
    for (int i = 0; i < 200; ++i) {
        e->update(1.0f / 60);
        // Multiplying by 31 before adding makes the order of the frames count, so two runs differ
        // even if they only pass through the same states at different times.
        h = h * 31 + hashLive(e);
        for (unsigned int k = 0; k < e->getParticleCount(); ++k) {
            const sCCParticle& p = e->particles()[k];
            // A record whose time has run out is removed in the same update, so none with 0 or
            // less may be visible between updates.
            EXPECT_GT(p.timeToLive, 0);
            EXPECT_GE(p.size, 0);
            EXPECT_LE(std::fabs(p.pos.x), 300);
        }
    }
    return h;
}

TEST_F(ParticleSystemTest, OneSeedGivesOneRun) {
    const uint64_t first = seededRun(7);
    EXPECT_EQ(seededRun(7), first);
    // A different seed must give a different hash. Without this check, a hash that ignored the
    // particles would pass the line above.
    EXPECT_NE(seededRun(8), first);
}

TEST_F(ParticleSystemTest, VariedBirthsStayInRange) {
    RecordingEmitter* e = RecordingEmitter::make(500);
    variedEmitter(e);
    ccSeedRandom(3);
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(e->addParticle());
    }
    for (unsigned int i = 0; i < 500; ++i) {
        const sCCParticle& p = e->particles()[i];
        SCOPED_TRACE(i);
        // The limits are base plus or minus variance: life 2 with 1.5 gives 0.5 to 3.5, size 4
        // with 3 gives at most 7, and speed 30 with 10 gives at most 40. The small margins allow
        // for float rounding.
        EXPECT_GE(p.timeToLive, 0.5f - 1e-6f);
        EXPECT_LE(p.timeToLive, 3.5f + 1e-6f);
        EXPECT_LE(std::fabs(p.pos.x), 20.0f + 1e-5f);
        EXPECT_LE(std::fabs(p.pos.y), 10.0f + 1e-5f);
        for (float c : {p.color.r, p.color.g, p.color.b, p.color.a}) {
            EXPECT_GE(c, 0);
            EXPECT_LE(c, 1);
        }
        EXPECT_GE(p.size, 0);
        EXPECT_LE(p.size, 7);
        EXPECT_LE(p.dir.getLength(), 40.0f + 1e-3f);
    }
    EXPECT_TRUE(e->isFull());
    EXPECT_FALSE(e->addParticle());
}

TEST_F(ParticleSystemTest, DeathMovesTheLastLiveRecordIntoTheSlot) {
    RecordingEmitter* e = RecordingEmitter::make(3);
    steady(e, 10, 100);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(e->addParticle());
        e->particles()[i].size = static_cast<float>(i + 1);
    }
    e->particles()[0].timeToLive = 0.05f;
    // With no emission the freed slot isn't filled by a new birth, so what is found in it must
    // have been moved there.
    e->setEmissionRate(0);
    e->update(0.125f);
    ASSERT_EQ(e->getParticleCount(), 2u);
    // Record 2 took slot 0 and was processed in the same pass.
    EXPECT_FLOAT_EQ(e->particles()[0].size, 3);
    EXPECT_FLOAT_EQ(e->particles()[1].size, 2);
    // Both survivors were handed on. If the loop had gone on to the next slot after the move, the
    // record put into slot 0 would have missed this update and only one position would be here.
    EXPECT_EQ(e->handed.size(), 2u);
    EXPECT_EQ(e->particleIndex(), 2u);
}

TEST_F(ParticleSystemTest, AutoRemoveOnFinishOutlivesItsUpdate) {
    CCNode* parent = CCNode::create();
    auto* e = new RecordingEmitter();
    ASSERT_TRUE(e->initWithTotalParticles(4));
    steady(e, 0, 0.2f);
    e->setAutoRemoveOnFinish(true);
    parent->addChild(e);
    // The parent holds the only reference.
    e->release();
    ASSERT_TRUE(e->addParticle());
    e->update(0.1f);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    // The remaining life of 0.1 ends in this step, and the last death takes the emitter out of its
    // parent. That may free it, so from here on only the parent is asked.
    e->update(0.15f);
    // Removed although still active; the update returned on a live object
    // (AddressSanitizer watches).
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(ParticleSystemTest, AutoRemoveFromTheSchedulersUpdate) {
    CCScene* scene = CCScene::create();
    director->runWithScene(scene);
    frame();
    auto* e = new RecordingEmitter();
    ASSERT_TRUE(e->initWithTotalParticles(2));
    steady(e, 0, 0.05f);
    e->setAutoRemoveOnFinish(true);
    scene->addChild(e);
    e->release();
    ASSERT_TRUE(e->addParticle());
    // The loop ends as soon as the emitter is gone and gives up after six frames, so a removal
    // that never comes fails the check below instead of hanging.
    for (int i = 0; i < 6 && scene->getChildrenCount() > 0; ++i) {
        frame();
    }
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    // One more frame runs the scheduler after the removal, which would reach the emitter again if
    // its update were still registered.
    frame();
}

// The emitter is empty all along, with a rate of 0 and no births by hand, and still stays. Removal
// is tied to the death of the last particle, not to a count of 0; otherwise an emitter would
// vanish before its first birth.
TEST_F(ParticleSystemTest, AutoRemoveNeverHappensWithoutADeath) {
    CCNode* parent = CCNode::create();
    RecordingEmitter* e = RecordingEmitter::make(4);
    steady(e, 0, 1);
    e->setAutoRemoveOnFinish(true);
    parent->addChild(e);
    for (int i = 0; i < 10; ++i) {
        e->update(0.25f);
    }
    EXPECT_EQ(parent->getChildrenCount(), 1u);
}

TEST_F(ParticleSystemTest, CountsAgainstTheCap) {
    Settings::shared().set("particle.max_particles", "1000");
    struct Case {
        unsigned int count;
        bool accepted;
    };
    // The cap itself is accepted and the next number is refused. The largest unsigned value covers
    // counts whose size in bytes wouldn't fit into 32 bits.
    for (Case c : {Case{0, true}, Case{1000, true}, Case{1001, false}, Case{UINT32_MAX, false}}) {
        SCOPED_TRACE(c.count);
        auto* e = new CCParticleSystem();
        bool ok = false;
        std::string out = captureStdout([&] { ok = e->initWithTotalParticles(c.count); });
        EXPECT_EQ(ok, c.accepted);
        EXPECT_EQ(out.find("above the cap") != std::string::npos, !c.accepted) << out;
        if (ok) {
            EXPECT_EQ(e->getTotalParticles(), c.count);
        }
        // The release also runs after a refused init, so the destructor has to cope with an
        // emitter that never got its storage.
        e->release();
    }
    // The refusal names the setting that raises the cap.
    EXPECT_TRUE(
        refused([] { CCParticleSystem::createWithTotalParticles(1001); },
                "Particle system: a count of 1001 is above the cap of 1000 particles (particle.max_particles)"));
}

TEST_F(ParticleSystemTest, CountZeroEmitsNothing) {
    RecordingEmitter* e = RecordingEmitter::make(0);
    steady(e, 100, 1);
    // Even a count of 0 gives a non-null record pointer. There is no room behind it, so the
    // emitter is full from the start and the rate of 100 has no effect.
    ASSERT_NE(e->particles(), nullptr);
    for (int i = 0; i < 10; ++i) {
        e->update(0.125f);
    }
    EXPECT_EQ(e->getParticleCount(), 0u);
    EXPECT_TRUE(e->isFull());
    EXPECT_FALSE(e->addParticle());
}

// An emitter that was never initialised has a capacity of 0 and so behaves like one with count 0.
// Updating and releasing it must work without the storage that init provides.
TEST_F(ParticleSystemTest, ConstructedOnlyIsFullAndEmitsNothing) {
    auto* e = new CCParticleSystem();
    EXPECT_TRUE(e->isFull());
    EXPECT_FALSE(e->addParticle());
    e->update(1);
    EXPECT_EQ(e->getParticleCount(), 0u);
    e->release();
}

TEST_F(ParticleSystemTest, ModeBoundAccessorsRaiseInsideAScriptCall) {
    RecordingEmitter* e = RecordingEmitter::make(1);
    struct Case {
        const char* message;
        int mode;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"Particle Mode should be Gravity", kCCParticleModeRadius, [&] { e->getSpeed(); }},
        {"Particle Mode should be Gravity", kCCParticleModeRadius, [&] { e->setGravity(CCPoint(1, 1)); }},
        {"Particle Mode should be Radius", kCCParticleModeGravity, [&] { e->setStartRadius(3); }},
        {"Particle Mode should be Radius", kCCParticleModeGravity, [&] { e->getRotatePerSecondVar(); }},
        {"Particle: resizing particle array only supported for quads", kCCParticleModeGravity,
         [&] { e->setTotalParticles(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The mode is set before the scope opens, so an error caught below can only come from the
        // accessor itself.
        e->setEmitterMode(c.mode);
        ScriptCallScope scope;
        try {
            c.call();
            // Reaching this line means that the accessor went through in the wrong mode, which
            // counts as a failure of the row.
            ADD_FAILURE() << "no script error";
        } catch (const ScriptError& err) {
            EXPECT_NE(std::string(err.what()).find(c.message), std::string::npos) << err.what();
        }
    }
    // Switching modes keeps the other mode's values.
    e->setEmitterMode(kCCParticleModeGravity);
    e->setSpeed(12);
    e->setEmitterMode(kCCParticleModeRadius);
    // A radius value is written between setting the speed and reading it back. If both modes
    // shared their storage, the 5 would have replaced the 12.
    e->setStartRadius(5);
    e->setEmitterMode(kCCParticleModeGravity);
    EXPECT_EQ(e->getSpeed(), 12);
}

TEST_F(ParticleSystemTest, TransformSettersMarkTheSystem) {
    const std::function<void(CCParticleSystem*)> setters[] = {
        [](CCParticleSystem* e) { e->setScale(2); }, [](CCParticleSystem* e) { e->setScaleX(2); },
        [](CCParticleSystem* e) { e->setScaleY(2); }, [](CCParticleSystem* e) { e->setRotation(30); }};
    for (const auto& set : setters) {
        // Each setter gets a new emitter, so a mark left by one can't hide that the next fails to
        // set it. The update afterwards uses the mark up and clears it.
        RecordingEmitter* e = RecordingEmitter::make(1);
        EXPECT_FALSE(e->isTransformSystemDirty());
        set(e);
        EXPECT_TRUE(e->isTransformSystemDirty());
        e->update(0.01f);
        EXPECT_FALSE(e->isTransformSystemDirty());
    }
}

} // namespace
} // namespace engine::test
