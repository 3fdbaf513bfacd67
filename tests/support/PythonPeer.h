// Starts a loopback peer written in Python (tests/peers/*.py) for the length
// of a test and stops it after. The script prints the port it listens on as
// its first line; the peer never listens beyond 127.0.0.1.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace engine::test {

class PythonPeer {
public:
    // script is relative to tests/peers; args follow it on the command line;
    // interpreter runs it (an empty one starts nothing).
    explicit PythonPeer(const std::string& script, const std::vector<std::string>& args = {},
                        const std::string& interpreter = "python3");
    ~PythonPeer();
    PythonPeer(const PythonPeer&) = delete;
    PythonPeer& operator=(const PythonPeer&) = delete;

    // 0 when the peer did not start.
    int port() const { return m_port; }
    std::string url(const std::string& path) const;

    // The python3 found at configure time that imports the module
    // websockets (Debian's python3-websockets), or "" when none does.
    static std::string websocketInterpreter();

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

// A port of 127.0.0.1 that nothing listens on (bound once, then closed), for
// the refused-connection cases.
int closedLoopbackPort();

} // namespace engine::test
