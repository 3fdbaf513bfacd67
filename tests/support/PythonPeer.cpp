/*
 * Runs a Python script as a child process and learns its port from the first line the script
 * prints. The constructor forks, waits on a pipe for that line and keeps the process id and the
 * port; the destructor ends and reaps the child by that id.
 */
#include "PythonPeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace engine::test {

PythonPeer::PythonPeer(const std::string& script, const std::vector<std::string>& args,
                       const std::string& interpreter) {
    if (interpreter.empty()) {
        return;
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return;
    }
    std::string path = std::string(VELMO_SOURCE_ROOT) + "/tests/peers/" + script;
    // The default, python3, is the one found at configure time, by its path.
    const std::string program = interpreter == "python3" ? std::string(VELMO_PEER_PYTHON) : interpreter;
    // Without -u Python would hold the port line in its buffer, since its output is a pipe, and
    // the wait below would run out.
    std::vector<std::string> argv = {program, "-u", path};
    argv.insert(argv.end(), args.begin(), args.end());
    m_pid = fork();
    if (m_pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> raw;
        for (auto& a : argv) {
            raw.push_back(a.data());
        }
        raw.push_back(nullptr);
        execvp(program.c_str(), raw.data());
        // Reached only when execvp fails. The child's end of the pipe closes with it, so the
        // parent reads end of file and the port stays 0.
        _exit(127);
    }
    // While the parent held this end open, a child that died could never show as end of file.
    close(pipeFds[1]);
    // Wait up to ten seconds for the port line.
    std::string line;
    pollfd pfd{pipeFds[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&pfd, 1, 10000) > 0) {
        char buffer[64];
        ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
        if (n <= 0) {
            break;
        }
        line.append(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    // The number ends at the newline, so "41234\n" gives 41234; an empty line gives 0.
    m_port = std::atoi(line.c_str());
}

PythonPeer::~PythonPeer() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

std::string PythonPeer::websocketInterpreter() { return VELMO_WEBSOCKET_PYTHON; }

std::string PythonPeer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

int closedLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in addr is still 0, so the kernel picks a free one, which getsockname then reads
    // back.
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

} // namespace engine::test
