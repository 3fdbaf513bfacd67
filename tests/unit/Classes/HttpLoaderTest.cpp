// The code upload's parts (checked against Python's gzip, Base64 and MD5) and
// what the upload writes: the banner, never the signing suffix.
#include "HttpLoader.h"
#include "ShellTestSupport.h"
#include "network/HttpClient.h"
#include "support/Settings.h"

#include "DirectorTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using engine::Settings;

namespace {

// Python's view of an upload: the gunzipped code and whether c signs it.
std::string pythonUploadCheck(const std::string& url, const std::string& body, const std::string& suffix) {
    // The outer single quotes pass the program through the shell as it is, so it can hold no
    // single quote itself. Its arguments are the URL, the body and the suffix. The first two
    // characters of the body are dropped before decoding, and the digest is taken over the decimal
    // length of the Base64 text followed by the suffix: 40 characters of it would hash
    // "40Sx7kQ2mP9zLw".
    std::string command =
        "python3 -c 'import base64,gzip,hashlib,sys; u,b,s=sys.argv[1:4]; B=b[2:]; "
        "c=u.split(\"c=\")[1]; "
        "print(hashlib.md5((str(len(B))+s).encode()).hexdigest()==c, gzip.decompress(base64.b64decode(B)).decode())' " +
        shelltest::shellQuote(url) + " " + shelltest::shellQuote(body) + " " + shelltest::shellQuote(suffix);
    // A pipe that cannot be opened, or a Python error, leaves the text short or empty, which fails
    // the caller's comparison.
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t n = 0;
    while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    if (pipe) {
        pclose(pipe);
    }
    return out;
}

class HttpLoaderTest : public engine::test::DirectorTest {
protected:
    void TearDown() override {
        // The settings are shared by the whole process, so the host and suffix set in one test
        // would otherwise reach the next.
        Settings::shared().reset();
        engine::test::DirectorTest::TearDown();
    }
};

TEST_F(HttpLoaderTest, UploadPartsArePythonReadableAndSigned) {
    const std::string suffix = "Sx7kQ2mP9zLw";
    struct Case {
        std::string code;
    };
    // A long text that compresses well, one with quotes and multi-byte UTF-8, and a single byte.
    const Case cases[] = {{std::string(300, 'a')}, {"cc.log(\"h\xc3\xa9llo \xe4\xb8\x96\xe7\x95\x8c\");"}, {"x"}};
    for (const Case& c : cases) {
        std::string url;
        std::string body;
        ASSERT_TRUE(HttpLoader::uploadParts(c.code, "127.0.0.1:9", suffix, &url, &body));
        EXPECT_EQ(url.rfind("http://127.0.0.1:9/tv/patch.php?c=", 0), 0u) << url;
        // Exactly the 32 hex digits of an MD5 follow "c=", so no further parameter does.
        EXPECT_EQ(url.size(), std::string("http://127.0.0.1:9/tv/patch.php?c=").size() + 32);
        // Python's print puts a space between the verdict and the code, and a newline at the end.
        EXPECT_EQ(pythonUploadCheck(url, body, suffix), "True " + c.code + "\n");
        EXPECT_EQ(url.find(suffix), std::string::npos);
        EXPECT_EQ(body.find(suffix), std::string::npos);
    }
    std::string url;
    std::string body;
    EXPECT_FALSE(HttpLoader::uploadParts("", "h", suffix, &url, &body)) << "an empty text does not compress";
}

TEST_F(HttpLoaderTest, UploadWritesTheBannerButNeverTheSuffix) {
    const std::string suffix = "Zq1Wx2Ec3Rv4";
    Settings::shared().set(HttpLoader::kUploadHostSetting, "127.0.0.1:1");
    Settings::shared().set(HttpLoader::kUploadSuffixSetting, suffix);
    HttpLoader* loader = HttpLoader::instance();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    loader->uploadCode("var a = 1;");
    // The capture spans these frames, so anything printed as the request ends is searched for the
    // suffix too. The bound of 200 keeps a stuck request from hanging the test.
    for (int i = 0; i < 200 && engine::extension::CCHttpClient::getInstance()->outstandingCount() > 0; ++i) {
        frame();
    }
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    const std::string rule(50, '=');
    EXPECT_EQ(out.rfind(rule + "\nPost data Len: ", 0), 0u) << out;
    EXPECT_NE(out.find("URL: http://127.0.0.1:1/tv/patch.php?c="), std::string::npos) << out;
    EXPECT_EQ(out.find(suffix), std::string::npos);
    EXPECT_EQ(err.find(suffix), std::string::npos);
    EXPECT_EQ(Settings::shared().describe(HttpLoader::kUploadSuffixSetting).find(suffix), std::string::npos);
    // Without the suffix nothing is sent.
    Settings::shared().reset();
    // A second capture, so the banner of the first upload cannot be taken for one printed here.
    testing::internal::CaptureStdout();
    loader->uploadCode("var a = 1;");
    std::string refused = testing::internal::GetCapturedStdout();
    EXPECT_NE(refused.find("signing suffix is not set; nothing uploaded"), std::string::npos) << refused;
    EXPECT_EQ(refused.find(rule), std::string::npos) << refused;
    delete loader;
    // Deleting the object must clear the static pointer, which would otherwise dangle.
    EXPECT_EQ(HttpLoader::pInstance, nullptr);
}

} // namespace
