// CCNodeRGBA: a node with a colour and an opacity that it can pass down its
// subtree. Each node keeps its own (real) values and the displayed ones: its
// own multiplied by the parent's displayed values while cascading is on. A
// node pushes to its children when its own cascade flag is set, and pulls its
// parent's displayed value in setColor/setOpacity when the parent's flag is.
#pragma once

#include "CCProtocols.h"
#include "base_nodes/CCNode.h"

namespace engine {

class CCNodeRGBA : public CCNode, public CCRGBAProtocol {
public:
    CCNodeRGBA();
    ~CCNodeRGBA() override;

    static CCNodeRGBA* create();
    bool init() override;

    unsigned char getOpacity() override { return _realOpacity; }
    unsigned char getDisplayedOpacity() override { return _displayedOpacity; }
    void setOpacity(unsigned char opacity) override;
    void updateDisplayedOpacity(unsigned char parentOpacity) override;
    bool isCascadeOpacityEnabled() override { return _cascadeOpacityEnabled; }
    void setCascadeOpacityEnabled(bool enabled) override { _cascadeOpacityEnabled = enabled; }

    const ccColor3B& getColor() override { return _realColor; }
    const ccColor3B& getDisplayedColor() override { return _displayedColor; }
    void setColor(const ccColor3B& color) override;
    void updateDisplayedColor(const ccColor3B& parentColor) override;
    bool isCascadeColorEnabled() override { return _cascadeColorEnabled; }
    void setCascadeColorEnabled(bool enabled) override { _cascadeColorEnabled = enabled; }

    // Nothing here; nodes with premultiplied textures override them.
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() override { return false; }

protected:
    unsigned char _displayedOpacity;
    unsigned char _realOpacity;
    ccColor3B _displayedColor;
    ccColor3B _realColor;
    bool _cascadeColorEnabled;
    bool _cascadeOpacityEnabled;
};

} // namespace engine
