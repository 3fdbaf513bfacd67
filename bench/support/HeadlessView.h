// The headless GL view a benchmark's nodes draw into (or make their
// textures in), set up as the director's view.
#pragma once

#include "CCDirector.h"
#include "platform/linux/CCEGLView.h"

namespace bench {

// Makes the view of width x height pixels and hands it to the director; a
// process makes it once.
inline void openHeadlessView(int width, int height) {
    engine::EGLViewOptions options;
    options.width = width;
    options.height = height;
    options.headless = true;
    engine::CCEGLView::setStartupOptions(options);
    engine::CCDirector::sharedDirector()->setOpenGLView(engine::CCEGLView::sharedOpenGLView());
}

} // namespace bench
