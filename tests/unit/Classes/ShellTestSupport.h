// Helpers of the shell tests: a temporary directory that goes with the test,
// encrypted databases made by the sqlcipher command-line tool, and the open
// descriptor count of the process.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace shelltest {

// A passphrase of the shape the databases use (60 letters and digits); a test
// value, not the product's.
inline const std::string kTestPassphrase = "Tq7Vw2Lm9Xc4Rb8Nz1Kp6Hy3Df5Gs0Ja7Ue2Oi9Wt4Qr8Yb1Mn6Lc3Xv5Zk0Pa";

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmo-shell-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory with a trailing "/".
    std::string path() const { return m_path + "/"; }

private:
    std::string m_path;
};

inline std::string shellQuote(const std::string& s) {
    std::string quoted = "'";
    for (char c : s) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Runs the SQL through the sqlcipher tool on file, keyed with passphrase
// (none when empty). True when the tool succeeded.
inline bool runSqlcipher(const std::string& file, const std::string& passphrase, const std::string& sql) {
    std::string command = "sqlcipher -bail " + shellQuote(file) + " >/dev/null";
    FILE* pipe = popen(command.c_str(), "w");
    if (!pipe) {
        return false;
    }
    if (!passphrase.empty()) {
        std::fprintf(pipe, "PRAGMA key = '%s';\n", passphrase.c_str());
    }
    std::fputs(sql.c_str(), pipe);
    std::fputs("\n", pipe);
    return pclose(pipe) == 0;
}

inline std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

inline void writeFile(const std::string& path, const std::string& data) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << data;
}

inline int openDescriptorCount() {
    int count = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

} // namespace shelltest
