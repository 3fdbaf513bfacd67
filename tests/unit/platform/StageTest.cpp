// The stage is how the layers below the director see it: the director stands
// behind it while it lives, and a new one is made on first use after it went.
#include "DirectorTest.h"

#include "platform/Stage.h"

namespace engine::test {
namespace {

class StageTest : public DirectorTest {};

TEST_F(StageTest, AnswersForTheRunningDirector) {
    Stage* stage = Stage::current();
    ASSERT_NE(stage, nullptr);
    director->setContentScaleFactor(2.0f);
    EXPECT_EQ(stageContentScaleFactor(), 2.0f);
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    EXPECT_DOUBLE_EQ(stageRunningSeconds(), director->getTotalFrames() * director->getAnimationInterval());
    EXPECT_GT(stageRunningSeconds(), 0.0);
    // No view yet: the stage draws into none (touches convert through it in
    // the touch tests, which have a view).
    EXPECT_FALSE(stageDrawsInto(nullptr));
}

TEST_F(StageTest, FollowsTheDirectorThroughAPurge) {
    director->setContentScaleFactor(3.0f);
    director->end();
    director->mainLoop(); // the purge: the director is gone
    // Asking again makes a fresh director, as asking the director did.
    EXPECT_EQ(stageContentScaleFactor(), 1.0f);
    ASSERT_NE(Stage::current(), nullptr);
    director = CCDirector::sharedDirector();
    EXPECT_EQ(director->getContentScaleFactor(), 1.0f);
}

} // namespace
} // namespace engine::test
