/* Preloaded into the peer's empty game by run.py. Its first buffer swap goes
 * through the bench runners' fenced swap (bench/support/fence_swap.c,
 * included here under another name), then waits until the GL has drawn the
 * frame, writes
 *   startup-stamp first-frame <us> 1
 * as the client's stamps do (microseconds of the monotonic clock) and ends
 * the process: nothing after the first frame is measured. */
#define SDL_GL_SwapWindow fenced_swap_window
#include "fence_swap.c"
#undef SDL_GL_SwapWindow

#include <stdio.h>
#include <time.h>
#include <unistd.h>

void SDL_GL_SwapWindow(void* window) {
    fenced_swap_window(window);
    glFinish();
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    fprintf(stderr, "startup-stamp first-frame %lld 1\n", (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000);
    fflush(stderr);
    _exit(0);
}
