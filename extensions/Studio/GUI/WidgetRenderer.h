// The image renderers of the basic widgets: a plain sprite or a nine-slice
// sprite, made, re-initialised in place from a texture name and kind,
// stretched to the widget's size, flipped. The widgets own them as node
// children and keep plain pointers to them.
#pragma once

#include "Studio/GUI/Widget.h"

namespace engine::ui::renderer {

// An autoreleased empty renderer: a nine-slice sprite or a plain sprite.
CCNode* make(bool scale9);
bool isScale9(CCNode* renderer);
// Re-initialises the renderer from the name: kind 0 an image file, kind 1 a
// sprite frame. Any other kind loads nothing; false then.
bool load(CCNode* renderer, const char* name, TextureResType kind);
// Nine-slice renderers only; plain sprites ignore them.
void setCapInsets(CCNode* renderer, const CCRect& insets);
void setPreferredSize(CCNode* renderer, const CCSize& size);
// A plain sprite scaled so that its texture size covers the size; with a
// texture size that is not positive, scale 1. The scales set are stored in
// scales (1, 1 in that case); false when it kept scale 1.
bool stretch(CCNode* renderer, const CCSize& size, const CCSize& texture, CCPoint* scales = nullptr);
// Plain sprites flip; nine-slice renderers take scale -1 (or 1).
void flipX(CCNode* renderer, bool flipped);
void flipY(CCNode* renderer, bool flipped);

} // namespace engine::ui::renderer
