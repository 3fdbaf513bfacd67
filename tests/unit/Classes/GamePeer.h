// Starts tests/peers/game_peer.py for one test (or benchmark) and stops it
// afterwards: the peer listens on an ephemeral port of 127.0.0.1 and ends when
// its standard input closes. port() is 0 when it did not start.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern char** environ;

namespace shelltest {

class GamePeer {
public:
    GamePeer() {
        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0) {
            return;
        }
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::string script = std::string(VELMO_SOURCE_ROOT) + "/tests/peers/game_peer.py";
        char* argv[] = {const_cast<char*>("python3"), script.data(), nullptr};
        if (posix_spawnp(&m_pid, "python3", &actions, nullptr, argv, environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_stdin = in[1];
        // "PORT <n>\n"
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        close(out[0]);
        if (line.rfind("PORT ", 0) == 0) {
            m_port = std::atoi(line.c_str() + 5);
        }
    }

    ~GamePeer() {
        if (m_stdin >= 0) {
            close(m_stdin);
        }
        if (m_pid > 0) {
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }

    GamePeer(const GamePeer&) = delete;
    GamePeer& operator=(const GamePeer&) = delete;

    uint16_t port() const { return static_cast<uint16_t>(m_port); }

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
};

} // namespace shelltest
