// CCBool: one bool boxed for the containers. Immutable; isEqual is identity and
// copy() is not supported, as for any object without a copy of its own.
#pragma once

#include "cocoa/CCDataVisitor.h"
#include "cocoa/CCObject.h"

namespace engine {

class CCBool : public CCObject {
public:
    explicit CCBool(bool v) : m_value(v) {}

    // Autoreleased.
    static CCBool* create(bool v) {
        auto* result = new CCBool(v);
        result->autorelease();
        return result;
    }

    bool getValue() const { return m_value; }

    void acceptVisitor(CCDataVisitor& visitor) override { visitor.visit(this); }

private:
    bool m_value;
};

} // namespace engine
