// Base fixture for engine tests: every test starts with a fresh pool manager
// and no script engine, and leaves none behind.
#pragma once

#include "cocoa/CCAutoreleasePool.h"
#include "script_support/CCScriptSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace engine::test {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// An object that logs its destruction into a shared list, with a name.
class Tracked : public CCObject {
public:
    Tracked(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~Tracked() override {
        if (m_log) {
            m_log->push_back(m_name);
        }
    }
    const std::string& name() const { return m_name; }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

// Runs fn with standard output captured and returns what it wrote.
template <typename Fn> std::string captureStdout(Fn&& fn) {
    ::testing::internal::CaptureStdout();
    fn();
    return ::testing::internal::GetCapturedStdout();
}

// The lines of a log that hold marker, each from the marker on (the log's
// prefix left out).
inline std::vector<std::string> linesFrom(const std::string& log, const std::string& marker) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(marker);
        if (at != std::string::npos) {
            lines.push_back(line.substr(at));
        }
    }
    return lines;
}

} // namespace engine::test
