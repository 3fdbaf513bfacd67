// The sound-file readers: which files each accepts, what it hands over, and
// that a file's claims about its own size are checked before allocating.
#include "AudioTestSupport.h"

#include "linux/CDOpenALSupport.h"
#include "platform/linux/FileUtilsLinux.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace audio::test {
namespace {

// Each test writes a small sound file with the base fixture's tone(), hands its path to a reader
// through read(), and compares the plain values that come back in a Result. The Result owns no
// samples, so nothing has to be cleaned up in the tests themselves. The file name decides which
// reader runs and the ToneSpec decides what the file really contains, so the two are varied
// independently.
class ReaderTest : public AudioTest {
protected:
    struct Result {
        bool ok = false;
        // The outputs start at -1, a value no successful read reports, so a test can tell an
        // output that was never written from one set to 0.
        ALsizei size = -1;
        ALenum format = -1;
        ALsizei frequency = -1;
    };
    // The reader is a template parameter, so anything callable with a path and three output
    // pointers can be tested the same way.
    template <typename Reader> Result read(Reader reader, const std::string& file) {
        Result r;
        void* data = reader(file.c_str(), &r.size, &r.format, &r.frequency);
        r.ok = data != nullptr;
        // The reader hands its sample block over to the caller, who must release it with free. On
        // failure the pointer is null, which free ignores, so no branch is needed.
        std::free(data);
        return r;
    }
};

TEST_F(ReaderTest, FormatsAndReaderChoiceTable) {
    constexpr int wav = SF_FORMAT_WAV;
    struct Case {
        // The extension picks the reader, whatever the content: the same 24-bit WAV data is
        // refused as deep.wav, deep.WAV and noextension.
        const char* name;
        ToneSpec spec;
        bool ok;
        // Compared only when ok is true. The refused rows carry 0 here and in size, and their
        // outputs are checked against -1 instead.
        ALenum format;
        // In bytes, not frames: 0.1 s at 44,100 Hz is 4410 frames, so 16-bit mono takes 8820 bytes
        // and 16-bit stereo 17640.
        ALsizei size;
    };
    const Case cases[] = {
        {"mono16.wav", {.seconds = 0.1}, true, AL_FORMAT_MONO16, 4410 * 2},
        {"stereo16.wav", {.seconds = 0.1, .channels = 2}, true, AL_FORMAT_STEREO16, 4410 * 4},
        {"mono8.wav", {.seconds = 0.1, .format = wav | SF_FORMAT_PCM_U8}, true, AL_FORMAT_MONO8, 4410},
        {"stereo8.wav",
         {.seconds = 0.1, .channels = 2, .format = wav | SF_FORMAT_PCM_U8},
         true,
         AL_FORMAT_STEREO8,
         4410 * 2},
        {"rate.wav", {.seconds = 0.1, .sampleRate = 22050}, true, AL_FORMAT_MONO16, 2205 * 2},
        // The uncompressed reader refuses what it cannot hand over as stored.
        {"deep.wav", {.seconds = 0.1, .format = wav | SF_FORMAT_PCM_24}, false, 0, 0},
        {"float.wav", {.seconds = 0.1, .format = wav | SF_FORMAT_FLOAT}, false, 0, 0},
        {"three.wav", {.seconds = 0.1, .channels = 3}, false, 0, 0},
        {"big.wav", {.seconds = 0.1, .format = wav | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG}, false, 0, 0},
        // Capitals and no extension take the uncompressed reader as well.
        {"deep.WAV", {.seconds = 0.1, .format = wav | SF_FORMAT_PCM_24}, false, 0, 0},
        {"caps.WAV", {.seconds = 0.1}, true, AL_FORMAT_MONO16, 4410 * 2},
        {"noextension", {.seconds = 0.1, .format = wav | SF_FORMAT_PCM_24}, false, 0, 0},
        {"aiff-noext", {.seconds = 0.1, .format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16}, false, 0, 0},
        // Any other extension takes the converting reader, which yields 16 bits.
        {"deep.flac", {.seconds = 0.1, .format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24}, true, AL_FORMAT_MONO16, 4410 * 2},
        {"deep.caf",
         {.seconds = 0.1, .channels = 2, .format = SF_FORMAT_CAF | SF_FORMAT_PCM_24},
         true,
         AL_FORMAT_STEREO16,
         4410 * 4},
        {"be.aiff", {.seconds = 0.1, .format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16}, true, AL_FORMAT_MONO16, 4410 * 2},
        {"three.caf", {.seconds = 0.1, .channels = 3, .format = SF_FORMAT_CAF | SF_FORMAT_PCM_16}, false, 0, 0},
    };
    for (const Case& c : cases) {
        Result r = read(CDGetOpenALAudioData, tone(c.name, c.spec));
        EXPECT_EQ(r.ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(r.format, c.format) << c.name;
            EXPECT_EQ(r.size, c.size) << c.name;
            // The rate must be the file's own. Had rate.wav been resampled to 44,100 Hz, both this
            // check and its 4410-byte size would fail.
            EXPECT_EQ(r.frequency, c.spec.sampleRate) << c.name;
        } else {
            EXPECT_EQ(r.size, -1) << c.name << ": outputs untouched on failure";
        }
    }
}

TEST_F(ReaderTest, CompressedFormatsDecode) {
    struct Case {
        const char* name;
        int format;
    };
    for (Case c :
         {Case{"a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS}, Case{"a.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
          Case{"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}}) {
        // Each file is 16-bit mono, so half the byte count is the frame count: about 13230 frames
        // for 0.3 s, with 2205 frames of leeway either way.
        Result r = read(CDGetOpenALAudioData, tone(c.name, {.seconds = 0.3, .format = c.format}));
        ASSERT_TRUE(r.ok) << c.name;
        EXPECT_EQ(r.format, AL_FORMAT_MONO16) << c.name;
        // Lossy codecs pad or trim a little at the edges.
        EXPECT_NEAR(r.size / 2.0, 0.3 * kRate, 0.05 * kRate) << c.name;
    }
}

TEST_F(ReaderTest, MissingDamagedAndLyingFilesAreRefused) {
    EXPECT_FALSE(read(CDGetOpenALAudioData, path("missing.wav")).ok);
    EXPECT_FALSE(read(CDGetOpenALAudioData, path("missing.ogg")).ok);
    EXPECT_FALSE(read(CDGetOpenALAudioData, m_dir).ok) << "a directory";
    {
        // Both streams are temporaries that close at the end of their statement, so the text is on
        // disk before a reader opens it. The two extensions send one file to each reader.
        std::ofstream(path("junk.wav")) << "this is not a sound file at all";
        std::ofstream(path("junk.mp3")) << "nor is this";
    }
    EXPECT_FALSE(read(CDGetOpenALAudioData, path("junk.wav")).ok);
    EXPECT_FALSE(read(CDGetOpenALAudioData, path("junk.mp3")).ok);
    EXPECT_FALSE(read(CDGetOpenALAudioData, std::string()).ok);
    // With every pointer null, the path has to be rejected before anything is written through the
    // outputs.
    EXPECT_EQ(CDGetOpenALAudioData(nullptr, nullptr, nullptr, nullptr), nullptr);

    // A header that claims 4 GB of samples over a few bytes of data.
    std::string p = tone("lie.wav", {.seconds = 0.01});
    {
        // Opening for both reading and writing keeps the existing content. The enclosing block
        // closes the stream, so the patched bytes are flushed before the reader opens the file.
        std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
        // Stream buffer iterators read to the end without setting the stream's eof or fail flags,
        // so the seek and write below still work.
        std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        size_t at = bytes.find("data");
        ASSERT_NE(at, std::string::npos);
        // The size field is little-endian, so these bytes read as 0xFFFFFFF0, just under 4 GiB.
        const unsigned char huge[4] = {0xF0, 0xFF, 0xFF, 0xFF};
        // The chunk's size field follows its four-letter tag, hence the 4 bytes skipped.
        f.seekp(static_cast<std::streamoff>(at + 4));
        f.write(reinterpret_cast<const char*>(huge), 4);
    }
    Result r = read(CDGetOpenALAudioData, p);
    // Refusing the file and clamping its size are both accepted. If it is read, 441 mono frames
    // make 882 bytes, and 64 more are tolerated.
    if (r.ok) {
        EXPECT_LE(r.size, 441 * 2 + 64) << "never more than the file holds";
    }
    // Truncated in the middle of the samples: what is there is handed over.
    std::string cut = tone("cut.wav", {.seconds = 0.1});
    // Keeps the 44-byte header and 1000 of the 8820 bytes of samples, while the header still
    // announces all of them.
    std::filesystem::resize_file(cut, 44 + 1000);
    Result c = read(CDGetOpenALAudioData, cut);
    if (c.ok) {
        EXPECT_LE(c.size, 1000);
    }
}

TEST_F(ReaderTest, RelativePathsComeBackUnchangedWhenNotInTheBundle) {
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("/abs/x.wav"), "/abs/x.wav");
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath(""), "");
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("no/such/file.wav"), "no/such/file.wav");

    // The resource directory is shared by the whole process, so it is saved here and put back at
    // the end. The checks in between are EXPECT, which carry on after a failure and so still reach
    // the restore.
    std::string saved = engine::FileUtilsLinux::getResourceDirectory();
    engine::FileUtilsLinux::setResourceDirectory(m_dir);
    // The subdirectory has to exist before tone() can write a file into it.
    std::filesystem::create_directories(path("sfx"));
    std::string inBundle = tone("sfx/hit.wav");
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("sfx/hit.wav"), inBundle);
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("sfx/miss.wav"), "sfx/miss.wav");
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("sfx"), "sfx") << "a directory is no resource";
    engine::FileUtilsLinux::setResourceDirectory(saved);
}

} // namespace
} // namespace audio::test
