// The test binary run again as a child of itself (ChildRun.h).
#include "ChildRun.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace engine::test {

int startSelf(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        env.emplace_back(*e);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    // Pointers are taken once env has its final size; adding a string later could move the others
    // and leave them dangling.
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, exe, nullptr, nullptr, argv, envp.data()) != 0) {
        return -1;
    }
    return pid;
}

int waitForChild(int pid) {
    // A failed start is answered here, because waitpid would take -1 to mean any child.
    if (pid < 0) {
        return -1;
    }
    int status = 0;
    // A signal handled by the parent can interrupt the wait, which is then simply repeated.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

int rerunSelf(const std::vector<std::string>& extra) { return waitForChild(startSelf(extra)); }

} // namespace engine::test
