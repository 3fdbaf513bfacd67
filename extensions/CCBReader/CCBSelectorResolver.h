// CCBSelectorResolver: the interface through which an owner or a document
// root names the handlers of a builder document's menu items, controls and
// callback keyframes.
#pragma once

#include "GUI/CCControlExtension/CCInvocation.h"
#include "cocoa/CCObject.h"

namespace engine::extension {

class CCBSelectorResolver {
public:
    virtual ~CCBSelectorResolver() = default;
    // Null when the name is unknown.
    virtual SEL_MenuHandler onResolveCCBCCMenuItemSelector(CCObject* target, const char* selectorName) = 0;
    virtual SEL_CallFuncN onResolveCCBCCCallFuncSelector(CCObject*, const char*) { return nullptr; }
    virtual SEL_CCControlHandler onResolveCCBCCControlSelector(CCObject* target, const char* selectorName) = 0;
};

} // namespace engine::extension
