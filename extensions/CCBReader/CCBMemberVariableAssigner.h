// CCBMemberVariableAssigner: the interface through which an owner or a
// document root takes the named nodes and custom properties of a builder
// document.
#pragma once

#include "cocoa/CCObject.h"

namespace engine {
class CCNode;
}

namespace engine::extension {

class CCBValue;

class CCBMemberVariableAssigner {
public:
    virtual ~CCBMemberVariableAssigner() = default;
    // True when it took the node.
    virtual bool onAssignCCBMemberVariable(CCObject* target, const char* memberName, CCNode* node) = 0;
    virtual bool onAssignCCBCustomProperty(CCObject*, const char*, CCBValue*) { return false; }
};

} // namespace engine::extension
