// The media module's movie decoding, over movies Debian's ffmpeg makes here:
// every picture in order with its time and its own colour, the sound beside
// it as long as the movie, the limits and files it refuses (playlists and
// lists of files named as movies, a chunk table that claims 1.2 GB), and the
// movies that end with no picture, each with its reason. The module's
// allocation cap is set once a process: MovieAllocationCapTest runs in a
// process of its own with a low one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "AudioApi.h"
#include "MediaApi.h"
#include "VideoApi.h"
#include "linux/MediaFileSource.h"
#include "platform/linux/ModuleLoader.h"

namespace movie_decoder_test {

static const VelmoVideoApi* api() {
    auto entry = reinterpret_cast<VelmoVideoApiFn>(
        engine::moduleSymbol("velmo_media", VELMO_MEDIA_API_VERSION, VELMO_MEDIA_VIDEO_ENTRY));
    return entry ? entry() : nullptr;
}

constexpr int64_t kMovieAlloc = 64 << 20;

static VelmoVideoLimits limits() {
    VelmoVideoLimits made = velmo_video_default_limits();
    made.max_alloc_bytes = kMovieAlloc;
    return made;
}

static std::string seed(const char* name) { return std::string(VELMO_SOURCE_ROOT) + "/fuzz/corpus/movie/" + name; }

class MovieDecoderTest : public testing::Test {
protected:
    // The module's cap, as the client gives it at the load.
    virtual size_t cap() const { return kMovieAlloc; }

    void SetUp() override {
        ASSERT_NE(api(), nullptr) << "looked in " << engine::moduleDirectory();
        auto setCap = reinterpret_cast<VelmoMediaSetMaxAllocFn>(
            engine::moduleSymbol("velmo_media", VELMO_MEDIA_API_VERSION, VELMO_MEDIA_SET_MAX_ALLOC_ENTRY));
        ASSERT_NE(setCap, nullptr);
        ASSERT_EQ(setCap(cap()), cap());
        dir = std::filesystem::temp_directory_path() / ("velmo-movie-" + std::to_string(::getpid()) + "-" +
                                                        testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // 160x90 (or size) at 4 frames a second, the middle block's red 10 + 20
    // n in frame n; a 440 Hz sine at 44.1 kHz when sound is asked for.
    std::string makeMovie(const std::string& name, double seconds, bool video, bool sound,
                          const std::string& size = "160x90") {
        const std::string path = (dir / name).string();
        std::string command = "ffmpeg -hide_banner -loglevel error -y";
        const std::string length = std::to_string(seconds);
        if (video) {
            command += " -f lavfi -i \"color=c=black:s=" + size + ":r=4:d=" + length +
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

    // Read through the callbacks of a file source, as the player reads it;
    // the source lives to the test's end.
    VelmoVideo* open(const std::string& path, const VelmoVideoLimits& with, std::string* why) {
        std::unique_ptr<audio::MediaFileSource> file = audio::MediaFileSource::open(path, why);
        if (!file) {
            return nullptr;
        }
        char error[256] = {};
        VelmoVideo* movie = api()->open(file->source(), &with, error, sizeof error);
        *why = error;
        files.push_back(std::move(file));
        return movie;
    }
    std::vector<std::unique_ptr<audio::MediaFileSource>> files;

    // Every piece to the end: the count of pictures, and next's last answer
    // with its reason.
    int readToEnd(VelmoVideo* movie, int* pictures, std::string* why) {
        VelmoVideoPiece piece{};
        char error[256] = {};
        int got = 0;
        *pictures = 0;
        while ((got = api()->next(movie, &piece, error, sizeof error)) == 1) {
            *pictures += piece.kind == VELMO_VIDEO_PICTURE;
        }
        *why = got < 0 ? error : "";
        return got;
    }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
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
    // Texts a bundle may name as its movie, each reaching for a file outside.
    write("playlist.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\nfile://" + movie + "\n#EXT-X-ENDLIST\n");
    write("list.mp4", "ffconcat version 1.0\nfile '" + movie + "'\n");
    const std::string fifo = (dir / "fifo.mp4").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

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
        {"playlist", (dir / "playlist.mp4").string(), nullptr, "is no MP4 or MOV movie"},
        {"list of files", (dir / "list.mp4").string(), nullptr, "is no MP4 or MOV movie"},
        {"fifo", fifo, nullptr, "cannot be read: is no regular file"},
        {"directory", dir.string(), nullptr, "cannot be read: is no regular file"},
        {"chunk table claiming 1.2 GB", seed("lying_chunk_table.mp4"), nullptr,
         "cannot be read: an allocation over the limit of 67108864 bytes was refused"},
        {"picture over the movie's own allocation limit", movie,
         [](VelmoVideoLimits& l) { l.max_alloc_bytes = 160 * 90 * 4 - 1; },
         "frame size 160x90 takes 57600 bytes, over the allocation limit of 57599 bytes"},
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

TEST_F(MovieDecoderTest, AMovieThatEndsWithNoPictureSaysWhy) {
    const struct {
        const char* seed;
        std::string reason;
    } cases[] = {
        // So short that the stream's probe reads no picture of them.
        {"offsets_past_end.mp4", "has no frame size (no picture of it can be read)"},
        {"pictures_damaged.mp4", "has no frame size (no picture of it can be read)"},
        {"edit_list_past_end.mp4", "its edit list leaves out every one of its 4 pictures"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        std::string why;
        VelmoVideo* movie = open(seed(c.seed), limits(), &why);
        if (!movie) {
            EXPECT_EQ(why, c.reason);
            continue;
        }
        int pictures = 0;
        EXPECT_EQ(readToEnd(movie, &pictures, &why), -1);
        EXPECT_EQ(pictures, 0);
        EXPECT_EQ(why, c.reason);
        api()->close(movie);
    }
}

// A process of its own, with the cap at 2 MiB.
class MovieAllocationCapTest : public MovieDecoderTest {
protected:
    size_t cap() const override { return 2 << 20; }
};

static int64_t readFd(void* opaque, uint8_t* buf, int64_t size) {
    return ::read(*static_cast<int*>(opaque), buf, size);
}
static int64_t seekFd(void* opaque, int64_t offset) { return ::lseek(*static_cast<int*>(opaque), offset, SEEK_SET); }

TEST_F(MovieAllocationCapTest, ASoundOpenLeavesTheCapEachDecoderHoldsItsOwnLimitAndAMovieOverTheCapSaysSo) {
    auto audio = reinterpret_cast<VelmoMediaAudioApiFn>(
        engine::moduleSymbol("velmo_media", VELMO_MEDIA_API_VERSION, VELMO_MEDIA_AUDIO_API_ENTRY));
    ASSERT_NE(audio, nullptr);
    const VelmoAudioApi* sound = audio();
    // A sound opened with its own limit at 1 MiB, lower than the cap: once
    // it wrote the cap, and a 1024x1024 picture's planes no longer fit.
    const std::string m4a = makeMovie("s.m4a", 1, false, true);
    int fd = ::open(m4a.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    const VelmoMediaSource source{&fd, readFd, seekFd, static_cast<int64_t>(st.st_size)};
    const VelmoAudioLimits soundLimits{1 << 20, 5000000, 1 << 20};
    VelmoAudioInfo info{};
    char error[256] = {};
    VelmoAudioDecoder* decoder = sound->open(&source, &soundLimits, &info, error, sizeof error);
    ASSERT_NE(decoder, nullptr) << error;

    // Both, with the movie's own limit at 4 MiB: a 1024x1024 movie plays
    // whole, its planes under the cap.
    VelmoVideoLimits fits = limits();
    fits.max_alloc_bytes = 4 << 20;
    std::string why;
    VelmoVideo* square = open(makeMovie("square.mp4", 2, true, false, "1024x1024"), fits, &why);
    ASSERT_NE(square, nullptr) << why;
    int pictures = 0;
    EXPECT_EQ(readToEnd(square, &pictures, &why), 0) << why;
    EXPECT_EQ(pictures, 8);
    api()->close(square);
    sound->close(decoder);

    // The sound decoder holds its own limit to the runs of samples it takes:
    // 1024 frames of 16-bit mono are over 1000 bytes.
    const VelmoAudioLimits tight{1 << 20, 5000000, 1000};
    decoder = sound->open(&source, &tight, &info, error, sizeof error);
    ASSERT_NE(decoder, nullptr) << error;
    std::vector<int16_t> samples(4096);
    EXPECT_EQ(sound->read(decoder, samples.data(), 4096), -1);
    EXPECT_STREQ(sound->last_error(decoder), "a run of 1024 frames is over the allocation limit of 1000 bytes");
    sound->close(decoder);
    ::close(fd);

    // A movie its own limit lets through but whose every picture FFmpeg
    // could not allocate under the cap is refused with the reason, not
    // played as a movie whose frames are all damaged.
    VelmoVideoLimits wide = limits();
    wide.max_alloc_bytes = 64 << 20;
    VelmoVideo* big = open(makeMovie("wide.mp4", 1, true, false, "2048x1024"), wide, &why);
    EXPECT_EQ(big, nullptr);
    EXPECT_EQ(why, "frame size 2048x1024 needs a picture plane of 2097280 bytes, over the allocation limit of "
                   "2097152 bytes");
    if (big) {
        api()->close(big);
    }
}

} // namespace movie_decoder_test
