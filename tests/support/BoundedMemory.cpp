// The child process of runWithMemoryBudget: allocation hooks or an
// address-space limit, and a pipe back to the parent for the outcome.
#include "BoundedMemory.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMO_COUNT_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang reports its sanitizers through __has_feature, GCC through the macros tested above.
// Sanitizers reserve huge ranges of address space, so an address-space limit is no use under them
// and allocations are counted instead.
#define VELMO_COUNT_ALLOCATIONS 1
#endif
#endif

#ifdef VELMO_COUNT_ALLOCATIONS
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace engine::test {

namespace {

// Lets the parent tell a child stopped by onMalloc from one that ended in another way.
constexpr int kOverBudgetExit = 97;

// Crosses the pipe as raw bytes, which works because the forked child shares the parent's layout.
// The peak stays 0 where allocations are not counted.
struct Outcome {
    bool result;
    size_t peak;
};

#ifdef VELMO_COUNT_ALLOCATIONS
// Signed: blocks allocated before the hooks were installed are freed too.
std::atomic<long long> s_live{0};
std::atomic<long long> s_peak{0};
long long s_budget = 0;

// Runs inside the allocation itself, so it uses write and _exit rather than stdio, which might
// allocate and enter it again. With a budget of 1000 and 900 live, a request for 200 makes 1100
// and ends the child.
void onMalloc(const volatile void*, size_t bytes) {
    const auto size = static_cast<long long>(bytes);
    long long live = s_live.fetch_add(size, std::memory_order_relaxed) + size;
    if (live > s_peak.load(std::memory_order_relaxed)) {
        s_peak.store(live, std::memory_order_relaxed);
    }
    if (live > s_budget) {
        // The memory is reserved but not yet touched: end before it is.
        static const char message[] = "BoundedMemory: allocation past the budget\n";
        (void)!write(STDERR_FILENO, message, sizeof(message) - 1);
        _exit(kOverBudgetExit);
    }
}

void onFree(const volatile void* p) {
    if (p) {
        s_live.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
    }
}
#else
// The first number in statm is the total size in pages: 5000 pages of 4096 bytes are 20480000
// bytes. Returns 0 if it can't be read.
size_t currentAddressSpace() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (f) {
        if (std::fscanf(f, "%lu", &pages) != 1) {
            pages = 0;
        }
        std::fclose(f);
    }
    return static_cast<size_t>(pages) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}
#endif

} // namespace

bool allocationsCounted() {
#ifdef VELMO_COUNT_ALLOCATIONS
    return true;
#else
    return false;
#endif
}

// Forks so that a body that crashes or runs out of memory takes down only the child. The budget is
// set up there, and the parent judges the run from the pipe and the exit status together.
BoundedRun runWithMemoryBudget(size_t budgetBytes, const std::function<bool()>& body) {
    BoundedRun run;
    int fds[2];
    if (pipe(fds) != 0) {
        run.how = "no pipe";
        return run;
    }
    // Text still buffered would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        run.how = "no fork";
        return run;
    }
    if (pid == 0) {
        close(fds[0]);
#ifdef VELMO_COUNT_ALLOCATIONS
        // Only what the body allocates counts: the budget is relative.
        s_budget = static_cast<long long>(budgetBytes);
        __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
#else
        // RLIMIT_AS caps the whole address space, so what is already mapped is added to the
        // budget. Past it allocations fail inside the body, and overBudget stays false in this
        // mode.
        rlimit limit{currentAddressSpace() + budgetBytes, RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limit);
#endif
        Outcome outcome{body(), 0};
#ifdef VELMO_COUNT_ALLOCATIONS
        outcome.peak = static_cast<size_t>(std::max(0LL, s_peak.load()));
#endif
        (void)!write(fds[1], &outcome, sizeof(outcome));
        // Skips the exit handlers and destructors inherited from the parent's test run.
        _exit(0);
    }
    // While the parent held a write end, the read below would never see the end of the pipe if the
    // child died without writing.
    close(fds[1]);
    Outcome outcome{false, 0};
    ssize_t got = read(fds[0], &outcome, sizeof(outcome));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit code alone is not enough: a body that calls exit(0) itself sends no outcome and is
    // reported as "exit code 0", not as finished.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == static_cast<ssize_t>(sizeof(outcome))) {
        run.finished = true;
        run.result = outcome.result;
        run.peakBytes = outcome.peak;
        run.how = "finished";
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == kOverBudgetExit) {
        run.overBudget = true;
        run.how = "ended for allocating past the budget";
    } else if (WIFSIGNALED(status)) {
        run.how = std::string("killed by signal ") + std::to_string(WTERMSIG(status));
    } else {
        run.how = "exit code " + std::to_string(WEXITSTATUS(status));
    }
    return run;
}

} // namespace engine::test
