/* Preloaded into the peer by the bench runners (bench_support.build_fence):
 * each buffer swap ends on a fence, as the client's frames do, so both
 * figures count frames that were drawn. The swap submits the frame, then
 * waits until the one before it is finished: one frame in flight, as in the
 * client's frame pacer. Without fences the swap finishes the frame
 * instead. */
#define _GNU_SOURCE
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <stddef.h>

typedef void (*SwapWindow)(void* window);

static EGLSyncKHR pending = EGL_NO_SYNC_KHR;

void SDL_GL_SwapWindow(void* window) {
    static SwapWindow real = NULL;
    static PFNEGLCREATESYNCKHRPROC createSync = NULL;
    static PFNEGLCLIENTWAITSYNCKHRPROC waitSync = NULL;
    static PFNEGLDESTROYSYNCKHRPROC destroySync = NULL;
    static int probed = 0;
    if (!real) {
        real = (SwapWindow)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    }
    if (!probed) {
        probed = 1;
        createSync = (PFNEGLCREATESYNCKHRPROC)eglGetProcAddress("eglCreateSyncKHR");
        waitSync = (PFNEGLCLIENTWAITSYNCKHRPROC)eglGetProcAddress("eglClientWaitSyncKHR");
        destroySync = (PFNEGLDESTROYSYNCKHRPROC)eglGetProcAddress("eglDestroySyncKHR");
    }
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSyncKHR fence = EGL_NO_SYNC_KHR;
    if (display != EGL_NO_DISPLAY && createSync && waitSync && destroySync) {
        fence = createSync(display, EGL_SYNC_FENCE_KHR, NULL);
    }
    if (fence == EGL_NO_SYNC_KHR) {
        glFinish();
    } else {
        waitSync(display, fence, EGL_SYNC_FLUSH_COMMANDS_BIT_KHR, 0);
        if (pending != EGL_NO_SYNC_KHR) {
            waitSync(display, pending, 0, EGL_FOREVER_KHR);
            destroySync(display, pending);
        }
        pending = fence;
    }
    real(window);
}
