// CCEGLView's place on the screen, for the windows the platform lays over it.
// Apart from the view's other files: SDL's window-system header brings in
// Xlib's macros.
#include "platform/linux/CCEGLView.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace engine {

bool CCEGLView::screenFrame(int& x, int& y, int& width, int& height, unsigned long& x11Window) const {
    if (m_bHeadless || !m_pWindow) {
        return false;
    }
    SDL_GetWindowPosition(m_pWindow, &x, &y);
    SDL_GetWindowSize(m_pWindow, &width, &height);
    x11Window = 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(m_pWindow, &info) && info.subsystem == SDL_SYSWM_X11) {
        x11Window = static_cast<unsigned long>(info.info.x11.window);
    }
    return true;
}

} // namespace engine
