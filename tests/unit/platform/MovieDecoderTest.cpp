// The media module's movie decoding, over movies Debian's ffmpeg makes here:
// every picture in order with its time and its own colour, the sound beside
// it as long as the movie, and the limits and files it refuses, each with
// its reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "VideoApi.h"
#include "platform/linux/ModuleLoader.h"

namespace movie_decoder_test {

static const VelmoVideoApi* api() {
    auto entry = reinterpret_cast<VelmoVideoApiFn>(engine::moduleSymbol("velmo_media", VELMO_MEDIA_VIDEO_ENTRY));
    return entry ? entry() : nullptr;
}

static VelmoVideoLimits limits() {
    VelmoVideoLimits made{};
    made.probe_bytes = 1 << 20;
    made.max_width = 2048;
    made.max_height = 2048;
    made.max_duration_seconds = 600;
    return made;
}

class MovieDecoderTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(api(), nullptr) << "looked in " << engine::moduleDirectory();
        dir = std::filesystem::temp_directory_path() / ("velmo-movie-" + std::to_string(::getpid()) + "-" +
                                                        testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // 160x90 at 4 frames a second, the middle block's red 10 + 20 n in frame
    // n; a 440 Hz sine at 44.1 kHz when sound is asked for.
    std::string makeMovie(const std::string& name, double seconds, bool video, bool sound) {
        const std::string path = (dir / name).string();
        std::string command = "ffmpeg -hide_banner -loglevel error -y";
        const std::string length = std::to_string(seconds);
        if (video) {
            command += " -f lavfi -i \"color=c=black:s=160x90:r=4:d=" + length +
                       ",format=rgb24,geq=r='if(between(X,60,99)*between(Y,30,59),10+N*20,100)':g=100:b=100\"";
        }
        if (sound) {
            command += " -f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=" + length + "\"";
        }
        if (video) {
            command += " -c:v mpeg4 -q:v 2 -pix_fmt yuv420p";
        }
        if (sound) {
            command += " -c:a aac -b:a 64k";
        }
        command += " -fflags +bitexact '" + path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }

    VelmoVideo* open(const std::string& path, const VelmoVideoLimits& with, std::string* why) {
        char error[256] = {};
        VelmoVideo* movie = api()->open(path.c_str(), &with, error, sizeof error);
        *why = error;
        return movie;
    }

    std::filesystem::path dir;
};

TEST_F(MovieDecoderTest, EveryPictureComesInOrderWithItsTimeAndColourAndTheSoundLastsAsLong) {
    std::string why;
    VelmoVideo* movie = open(makeMovie("m.mp4", 2, true, true), limits(), &why);
    ASSERT_NE(movie, nullptr) << why;
    VelmoVideoInfo info{};
    api()->info(movie, &info);
    EXPECT_EQ(info.width, 160);
    EXPECT_EQ(info.height, 90);
    EXPECT_NEAR(info.duration_seconds, 2.0, 0.05);
    EXPECT_EQ(info.has_audio, 1);
    EXPECT_EQ(info.sample_rate, 44100);
    EXPECT_EQ(info.channels, 1);

    std::vector<double> times;
    std::vector<int> reds;
    int64_t soundFrames = 0;
    double lastSound = -1;
    int zeroCrossings = 0;
    int16_t previous = 0;
    VelmoVideoPiece piece{};
    char error[256] = {};
    int got = 0;
    while ((got = api()->next(movie, &piece, error, sizeof error)) == 1) {
        if (piece.kind == VELMO_VIDEO_PICTURE) {
            ASSERT_EQ(piece.stride, 160 * 4);
            times.push_back(piece.time_seconds);
            EXPECT_NEAR(piece.duration_seconds, 0.25, 1e-6);
            const uint8_t* middle = piece.pixels + 45 * piece.stride + 80 * 4;
            reds.push_back(middle[0]);
            EXPECT_EQ(middle[3], 255);
        } else {
            ASSERT_EQ(piece.kind, VELMO_VIDEO_SOUND);
            EXPECT_GE(piece.time_seconds, lastSound);
            lastSound = piece.time_seconds;
            for (int i = 0; i < piece.frames; ++i) {
                zeroCrossings += (piece.samples[i] < 0) != (previous < 0);
                previous = piece.samples[i];
            }
            soundFrames += piece.frames;
        }
    }
    EXPECT_EQ(got, 0) << error;
    ASSERT_EQ(times.size(), 8u);
    for (size_t n = 0; n < times.size(); ++n) {
        EXPECT_NEAR(times[n], n * 0.25, 1e-6) << n;
        EXPECT_NEAR(reds[n], 10 + 20 * static_cast<int>(n), 6) << n;
    }
    // The encoder's priming and padding give or take a packet.
    EXPECT_NEAR(static_cast<double>(soundFrames), 2 * 44100.0, 2048.0);
    EXPECT_NEAR(zeroCrossings / 2.0 / (soundFrames / 44100.0), 440.0, 10.0);
    api()->close(movie);
}

TEST_F(MovieDecoderTest, FilesAndLimitsItRefusesNameTheirReason) {
    const std::string movie = makeMovie("m.mp4", 2, true, true);
    const std::string sound = makeMovie("s.m4a", 1, false, true);
    const std::string corrupt = (dir / "c.mp4").string();
    {
        std::ofstream out(corrupt, std::ios::binary);
        out << std::string("\0\0\0\x18"
                           "ftypmp42",
                           12);
        for (int i = 0; i < 4000; ++i) {
            out.put(static_cast<char>((i * 37 + 11) % 256));
        }
    }
    // Cut inside the header: the streams cannot be found.
    const std::string cut = (dir / "cut.mp4").string();
    std::filesystem::copy_file(movie, cut);
    std::filesystem::resize_file(cut, 600);

    struct Case {
        const char* name;
        std::string path;
        void (*limit)(VelmoVideoLimits&);
        std::string reason;
    };
    const Case cases[] = {
        {"missing", (dir / "none.mp4").string(), nullptr, "cannot be read: No such file or directory"},
        {"corrupt", corrupt, nullptr, "cannot be read: Invalid data found when processing input"},
        {"sound alone", sound, nullptr, "has no picture stream"},
        {"width", movie, [](VelmoVideoLimits& l) { l.max_width = 159; },
         "frame size 160x90 is over the limit of 159x2048"},
        {"height", movie, [](VelmoVideoLimits& l) { l.max_height = 89; },
         "frame size 160x90 is over the limit of 2048x89"},
        {"duration", movie, [](VelmoVideoLimits& l) { l.max_duration_seconds = 1.5; },
         "lasts 2.0 s, over the limit of 1.5 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VelmoVideoLimits with = limits();
        if (c.limit) {
            c.limit(with);
        }
        std::string why;
        VelmoVideo* refused = open(c.path, with, &why);
        EXPECT_EQ(refused, nullptr);
        EXPECT_EQ(why, c.reason);
        if (refused) {
            api()->close(refused);
        }
    }
    std::string why;
    VelmoVideo* damaged = open(cut, limits(), &why);
    EXPECT_EQ(damaged, nullptr);
    EXPECT_FALSE(why.empty());
    if (damaged) {
        api()->close(damaged);
    }
}

} // namespace movie_decoder_test
