// libcurl loaded at the first call: every kind of option argument (long,
// pointer, callback, 64-bit offset) and of information reaches libcurl as
// the type it reads for the option, and an argument of the other kind is
// refused, over file:// transfers of a file of known bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include "platform/linux/CurlLibrary.h"

namespace {

size_t curlTestAppend(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

struct CurlTestFile {
    CurlTestFile() {
        path = (std::filesystem::temp_directory_path() / ("velmo-curl-" + std::to_string(::getpid()))).string();
        std::ofstream(path, std::ios::binary) << "abcdefghij";
        url = "file://" + path;
    }
    ~CurlTestFile() { std::remove(path.c_str()); }
    std::string path;
    std::string url;
};

struct CurlOptionCase {
    const char* name;
    std::function<void(CURL*)> set;
    const char* body;
};

TEST(CurlLibraryTest, EveryKindOfOptionArgumentReachesLibcurl) {
    CurlTestFile file;
    const CurlOptionCase cases[] = {
        {"no option", [](CURL*) {}, "abcdefghij"},
        {"offset (CURLOPT_RESUME_FROM_LARGE)",
         [](CURL* curl) { curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(6)); }, "ghij"},
        {"long (CURLOPT_NOBODY)", [](CURL* curl) { curl_easy_setopt(curl, CURLOPT_NOBODY, 1L); }, ""},
        {"long (CURLOPT_RESUME_FROM)", [](CURL* curl) { curl_easy_setopt(curl, CURLOPT_RESUME_FROM, 3L); }, "defghij"},
        {"pointer (CURLOPT_RANGE)", [](CURL* curl) { curl_easy_setopt(curl, CURLOPT_RANGE, "2-4"); }, "cde"},
        // A plain int reaches libcurl as the long it reads, an offset's long
        // as curl_off_t.
        {"int for a long (CURLOPT_RESUME_FROM)", [](CURL* curl) { curl_easy_setopt(curl, CURLOPT_RESUME_FROM, 3); },
         "defghij"},
        {"int for an offset (CURLOPT_RESUME_FROM_LARGE)",
         [](CURL* curl) { curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, 8); }, "ij"},
        {"null pointer (CURLOPT_RANGE)", [](CURL* curl) { curl_easy_setopt(curl, CURLOPT_RANGE, nullptr); },
         "abcdefghij"},
    };
    for (const CurlOptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        CURL* curl = curl_easy_init();
        ASSERT_NE(curl, nullptr);
        std::string body;
        EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_URL, file.url.c_str()), CURLE_OK);
        EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, curlTestAppend), CURLE_OK);
        EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body), CURLE_OK);
        c.set(curl);
        EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
        EXPECT_EQ(body, c.body);
        curl_easy_cleanup(curl);
    }
    EXPECT_TRUE(engine::curlLibraryLoaded());
}

// An argument of the other kind than the option's is never read as what it
// is not: libcurl's own refusal of a bad argument, and nothing set.
TEST(CurlLibraryTest, AnArgumentOfTheWrongKindIsRefused) {
    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    long number = 1;
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_RANGE, 5L), CURLE_BAD_FUNCTION_ARGUMENT);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, 0), CURLE_BAD_FUNCTION_ARGUMENT);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_NOBODY, &number), CURLE_BAD_FUNCTION_ARGUMENT);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, "6"), CURLE_BAD_FUNCTION_ARGUMENT);
    curl_easy_cleanup(curl);
}

TEST(CurlLibraryTest, InformationComesBackThroughEachKindOfPointer) {
    CurlTestFile file;
    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, file.url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, curlTestAppend);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
    char* effective = nullptr;
    EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective), CURLE_OK);
    ASSERT_NE(effective, nullptr);
    EXPECT_EQ(std::string(effective), file.url);
    curl_off_t downloaded = -1;
    EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &downloaded), CURLE_OK);
    EXPECT_EQ(downloaded, 10);
    long status = -1;
    EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status), CURLE_OK);
    EXPECT_EQ(status, 0); // file:// has no status line
    curl_easy_cleanup(curl);
}

TEST(CurlLibraryTest, TextListAndErrorHelpersAreLibcurls) {
    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    char* escaped = curl_easy_escape(curl, "a b/c", 0);
    ASSERT_NE(escaped, nullptr);
    EXPECT_STREQ(escaped, "a%20b%2Fc");
    curl_free(escaped);
    curl_easy_cleanup(curl);
    curl_slist* list = curl_slist_append(nullptr, "X-One: 1");
    list = curl_slist_append(list, "X-Two: 2");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->next, nullptr);
    EXPECT_STREQ(list->next->data, "X-Two: 2");
    curl_slist_free_all(list);
    EXPECT_STREQ(curl_easy_strerror(CURLE_COULDNT_CONNECT), "Couldn't connect to server");
    EXPECT_EQ(curl_global_init(CURL_GLOBAL_ALL), CURLE_OK);
}

} // namespace
