// The desktop notifications' worker against the test's notification server
// on a session bus of its own (dbus-run-session): due ones are sent, a clear
// closes the shown ones and drops the rest, shutdown joins the worker and a
// later notification starts it afresh; and the texts the bus would refuse.
#include "NotificationService.h"
#include "NotificationBus.h"
#include "unit/Classes/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

namespace {

// The notification server of tests/peers under dbus-run-session; its
// standard input is a pipe whose closing ends it and its bus.
class NotificationPeer {
public:
    NotificationPeer(const std::string& log, const std::vector<std::string>& capabilities) {
        std::string python;
        for (const char* candidate : {"/usr/bin/python3", "python3"}) {
            if (std::system((std::string(candidate) + " -c 'import dbus, gi' 2>/dev/null").c_str()) == 0) {
                python = candidate;
                break;
            }
        }
        if (python.empty()) {
            return;
        }
        std::vector<std::string> argv = {"dbus-run-session",
                                         "--",
                                         python,
                                         "-u",
                                         std::string(VELMO_SOURCE_ROOT) + "/tests/peers/notification_server.py",
                                         log};
        argv.insert(argv.end(), capabilities.begin(), capabilities.end());
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) {
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            for (int fd : {in[0], in[1], out[0], out[1]}) {
                close(fd);
            }
            std::vector<char*> raw;
            for (auto& a : argv) {
                raw.push_back(a.data());
            }
            raw.push_back(nullptr);
            execvp(raw[0], raw.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_input = in[1];
        pollfd pfd{out[0], POLLIN, 0};
        while (m_address.find('\n') == std::string::npos && poll(&pfd, 1, 30000) > 0) {
            char buffer[256];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            m_address.append(buffer, static_cast<size_t>(n));
        }
        close(out[0]);
        m_address = m_address.substr(0, m_address.find('\n'));
    }
    ~NotificationPeer() {
        if (m_input >= 0) {
            close(m_input);
        }
        if (m_pid > 0) {
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }
    NotificationPeer(const NotificationPeer&) = delete;
    NotificationPeer& operator=(const NotificationPeer&) = delete;

    // Empty when the server did not start.
    const std::string& address() const { return m_address; }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    std::string m_address;
};

class NotificationServiceTest : public ::testing::Test {
protected:
    void TearDown() override { NotificationService::shared().shutdown(); }

    // The server's calls, as "Notify <body> <id>" and "CloseNotification <id>".
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        std::istringstream in(shelltest::readFile(log()));
        for (std::string line; std::getline(in, line);) {
            auto text = [&](const std::string& key) {
                const size_t at = line.find("\"" + key + "\": ");
                if (at == std::string::npos) {
                    return std::string();
                }
                const size_t start = at + key.size() + 4;
                const size_t end = line[start] == '"' ? line.find('"', start + 1) + 1 : line.find_first_of(",}", start);
                return line.substr(start, end - start);
            };
            const std::string call = text("call");
            if (call == "\"Notify\"") {
                out.push_back("Notify " + text("body") + " " + text("id"));
            } else if (call == "\"CloseNotification\"") {
                out.push_back("CloseNotification " + text("id"));
            }
        }
        return out;
    }
    // Waits, at most a generous minute, for the server to have seen count calls.
    bool callsReach(size_t count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (calls().size() < count && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return calls().size() >= count;
    }
    std::string log() const { return dir.path() + "server.jsonl"; }

    shelltest::TempDir dir;
};

TEST_F(NotificationServiceTest, DueOnesAreSentClearClosesThemAndDropsTheRestShutdownJoins) {
    NotificationPeer peer(log(), {"body", "sound"});
    ASSERT_FALSE(peer.address().empty()) << "no notification server: dbus-run-session (dbus) and python3-dbus and "
                                            "python3-gi are needed (tools/install-deps.sh)";
    setenv("DBUS_SESSION_BUS_ADDRESS", peer.address().c_str(), 1);
    NotificationService& service = NotificationService::shared();
    service.schedule("one", 0);
    service.schedule("two", -5);
    service.schedule("in an hour", 3600);
    ASSERT_TRUE(callsReach(2));
    service.clear();
    ASSERT_TRUE(callsReach(4));
    service.shutdown();
    EXPECT_FALSE(service.running());
    EXPECT_EQ(calls(), (std::vector<std::string>{"Notify \"one\" 1", "Notify \"two\" 2", "CloseNotification 1",
                                                 "CloseNotification 2"}));
    // Started afresh, the ids go on; a clear straight before a shutdown
    // still closes what is shown, and nothing of the first run again.
    service.schedule("again", 0);
    ASSERT_TRUE(callsReach(5));
    service.clear();
    service.shutdown();
    ASSERT_TRUE(callsReach(6));
    const std::vector<std::string> all = calls();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[4], "Notify \"again\" 3");
    EXPECT_EQ(all[5], "CloseNotification 3");
}

TEST(NotificationTextTest, TheBusGetsWellFormedUtf8) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"回来玩", "回来玩"},
        {"", ""},
        {std::string("cut\0after", 9), "cut"},
        {"lone \xED\xB0\x80 surrogate", "lone \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD surrogate"},
        {"stray \x80 byte", "stray \xEF\xBF\xBD byte"},
        {"short \xE5\x9B", "short \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NotificationBus::wellFormed(c.in), c.out) << c.in;
    }
}

} // namespace
