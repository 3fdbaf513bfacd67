/*
 * Works out the opacity and colour a node shows from its real ones and its parent's displayed
 * ones, and sends the result down the subtree. A setter stores the real value and, when the node
 * cascades, runs the matching update method, which multiplies and then calls the same method on
 * the children. The recursion ends at a node whose own flag is off: it takes its parent's value
 * but passes nothing on.
 */
#include "base_nodes/CCNodeRGBA.h"

#include "cocoa/CCArray.h"
#include "support/Create.h"

namespace engine {

namespace {

// Products in double precision, truncated toward zero.
unsigned char scaled(unsigned char value, unsigned char by) { return static_cast<unsigned char>(value * by / 255.0); }

} // namespace

CCNodeRGBA::CCNodeRGBA()
    : _displayedOpacity(255), _realOpacity(255), _displayedColor(ccWHITE), _realColor(ccWHITE),
      _cascadeColorEnabled(false), _cascadeOpacityEnabled(false) {}

CCNodeRGBA::~CCNodeRGBA() = default;

CCNodeRGBA* CCNodeRGBA::create() {
    return createInitialised<CCNodeRGBA>([&](CCNodeRGBA* node) { return node->init(); });
}

bool CCNodeRGBA::init() {
    if (!CCNode::init()) {
        return false;
    }
    _displayedOpacity = _realOpacity = 255;
    _displayedColor = _realColor = ccWHITE;
    _cascadeOpacityEnabled = _cascadeColorEnabled = false;
    return true;
}

void CCNodeRGBA::setOpacity(unsigned char opacity) {
    // With the flag off this value stands until a parent pushes again, and the children are not
    // told.
    _displayedOpacity = _realOpacity = opacity;
    if (_cascadeOpacityEnabled) {
        updateDisplayedOpacity(inheritedOpacity(dynamic_cast<CCRGBAProtocol*>(getParent())));
    }
}

void CCNodeRGBA::updateDisplayedOpacity(unsigned char parentOpacity) {
    // Starts from the real value, not the last displayed one, so repeated updates do not compound:
    // real 200 under a parent at 128 gives 25600 / 255.0 = 100.39, stored as 100.
    _displayedOpacity = scaled(_realOpacity, parentOpacity);
    if (_cascadeOpacityEnabled && getChildren()) {
        for (unsigned int i = 0; i < getChildren()->count(); ++i) {
            // A child without the protocol is skipped, and the push does not reach the nodes below
            // it.
            if (auto* child = dynamic_cast<CCRGBAProtocol*>(getChildren()->objectAtIndex(i))) {
                child->updateDisplayedOpacity(_displayedOpacity);
            }
        }
    }
}

void CCNodeRGBA::setColor(const ccColor3B& color) {
    _displayedColor = _realColor = color;
    if (_cascadeColorEnabled) {
        updateDisplayedColor(inheritedColor(dynamic_cast<CCRGBAProtocol*>(getParent())));
    }
}

void CCNodeRGBA::updateDisplayedColor(const ccColor3B& parentColor) {
    _displayedColor.r = scaled(_realColor.r, parentColor.r);
    _displayedColor.g = scaled(_realColor.g, parentColor.g);
    _displayedColor.b = scaled(_realColor.b, parentColor.b);
    if (_cascadeColorEnabled && getChildren()) {
        for (unsigned int i = 0; i < getChildren()->count(); ++i) {
            if (auto* child = dynamic_cast<CCRGBAProtocol*>(getChildren()->objectAtIndex(i))) {
                child->updateDisplayedColor(_displayedColor);
            }
        }
    }
}

} // namespace engine
