// The movie player on the headless view, its decoding thread handing the
// pictures to the main thread through a main-thread queue with a capacity
// (these tests also run under ThreadSanitizer): a movie shows its pictures
// and ends by itself once, and a movie stopped while its decoder waits for
// room in the queue (no frame has taken a picture) ends at once, with nothing
// told.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "AlertTestSupport.h"
#include "MoviePlayer.h"
#include "PlatformRegistration.h"
#include "support/Settings.h"
#include "unit/Classes/ShellTestSupport.h"

using namespace engine;
using namespace engine::test;

namespace {

class MoviePlayerRenderTest : public AlertRenderTest {
protected:
    // The platform services' registration puts the player at its layer,
    // where the director draws it and sees its end.
    void SetUp() override {
        AlertRenderTest::SetUp();
        registerPlatformServices();
    }
    void TearDown() override {
        MoviePlayer::shared().stop();
        AlertRenderTest::TearDown();
    }

    // 160 x 90, 4 pictures a second, all blue; no sound.
    std::string makeMovie(const std::string& name, int seconds) {
        const std::string path = dir.path() + "/" + name;
        const std::string command =
            "ffmpeg -hide_banner -loglevel error -y -f lavfi -i color=c=0x1414f0:s=160x90:r=4:d=" +
            std::to_string(seconds) + " -c:v mpeg4 -q:v 2 -pix_fmt yuv420p '" + path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }

    static bool blue(const Pixel& p) { return p.b > 200 && p.r < 60 && p.g < 60; }

    shelltest::TempDir dir;
};

TEST_F(MoviePlayerRenderTest, AMovieShowsItsPicturesAndEndsByItselfOnce) {
    const std::string movie = makeMovie("one.mp4", 1);
    int ended = 0;
    std::string why;
    captureStdout([&] {
        ASSERT_TRUE(MoviePlayer::shared().play(
            movie, [&] { ++ended; }, &why))
            << why;
    });
    bool shownBlue = false;
    // A second of movie is 60 frames of the fixed clock; its end comes soon
    // after the clock passes its last picture.
    for (int i = 0; i < 240 && MoviePlayer::shared().playing(); ++i) {
        frameAndRead();
        shownBlue = shownBlue || blue(at(kWidth / 2.0f, kHeight / 2.0f));
    }
    EXPECT_TRUE(shownBlue) << "no picture of the movie was drawn";
    EXPECT_FALSE(MoviePlayer::shared().playing());
    EXPECT_EQ(ended, 1);
    frameAndRead();
    EXPECT_FALSE(blue(at(kWidth / 2.0f, kHeight / 2.0f))) << "the scene shows again";
}

// The last case of the suite's process: it leaves movie.queued_frames at 2.
TEST_F(MoviePlayerRenderTest, AMovieStoppedWhileItsDecoderWaitsForRoomEndsAtOnce) {
    Settings::shared().set("movie.queued_frames", "2");
    const std::string movie = makeMovie("long.mp4", 20);
    int ended = 0;
    std::string why;
    captureStdout([&] {
        ASSERT_TRUE(MoviePlayer::shared().play(
            movie, [&] { ++ended; }, &why))
            << why;
    });
    // No frame runs: the decoder fills the queue's two places and waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    MoviePlayer::shared().stop();
    EXPECT_FALSE(MoviePlayer::shared().playing());
    EXPECT_EQ(ended, 0) << "stop() tells nobody";
    // A movie plays again after it.
    captureStdout([&] {
        ASSERT_TRUE(MoviePlayer::shared().play(
            movie, [&] { ++ended; }, &why))
            << why;
    });
    for (int i = 0; i < 5; ++i) {
        frameAndRead();
    }
    EXPECT_TRUE(MoviePlayer::shared().playing());
    EXPECT_TRUE(blue(at(kWidth / 2.0f, kHeight / 2.0f)));
    MoviePlayer::shared().stop();
    EXPECT_EQ(ended, 0);
}

} // namespace
