// The interfaces through which code reaches colour and opacity, blending,
// textures and label text without knowing the concrete class.
#pragma once

#include "ccTypes.h"

namespace engine {

class CCTexture2D;

class CCRGBAProtocol {
public:
    virtual ~CCRGBAProtocol() = default;
    virtual void setColor(const ccColor3B& color) = 0;
    virtual const ccColor3B& getColor() = 0;
    virtual const ccColor3B& getDisplayedColor() = 0;
    virtual unsigned char getDisplayedOpacity() = 0;
    virtual unsigned char getOpacity() = 0;
    virtual void setOpacity(unsigned char opacity) = 0;
    // With premultiplied textures the colour is scaled by the opacity.
    virtual void setOpacityModifyRGB(bool value) = 0;
    virtual bool isOpacityModifyRGB() = 0;
    virtual bool isCascadeColorEnabled() = 0;
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled) = 0;
    virtual void updateDisplayedColor(const ccColor3B& parentColor) = 0;
    virtual bool isCascadeOpacityEnabled() = 0;
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled) = 0;
    virtual void updateDisplayedOpacity(unsigned char parentOpacity) = 0;
};

// What a node's displayed colour and opacity start from when they change:
// the parent's displayed ones when the parent cascades them, else white and
// fully opaque.
inline ccColor3B inheritedColor(CCRGBAProtocol* parent) {
    return parent && parent->isCascadeColorEnabled() ? parent->getDisplayedColor() : ccWHITE;
}

inline unsigned char inheritedOpacity(CCRGBAProtocol* parent) {
    return parent && parent->isCascadeOpacityEnabled() ? parent->getDisplayedOpacity() : 255;
}

class CCBlendProtocol {
public:
    virtual ~CCBlendProtocol() = default;
    virtual void setBlendFunc(ccBlendFunc blendFunc) = 0;
    virtual ccBlendFunc getBlendFunc() = 0;
};

class CCTextureProtocol : public CCBlendProtocol {
public:
    virtual CCTexture2D* getTexture() = 0;
    virtual void setTexture(CCTexture2D* texture) = 0;
};

class CCLabelProtocol {
public:
    virtual ~CCLabelProtocol() = default;
    virtual void setString(const char* label) = 0;
    virtual const char* getString() = 0;
};

} // namespace engine
