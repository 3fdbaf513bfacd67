// CCFloat: one float boxed for the containers. Immutable; isEqual is identity and
// copy() is not supported, as for any object without a copy of its own.
#pragma once

#include "cocoa/CCDataVisitor.h"
#include "cocoa/CCObject.h"

namespace engine {

class CCFloat : public CCObject {
public:
    explicit CCFloat(float v) : m_value(v) {}

    // Autoreleased.
    static CCFloat* create(float v) {
        auto* result = new CCFloat(v);
        result->autorelease();
        return result;
    }

    float getValue() const { return m_value; }

    void acceptVisitor(CCDataVisitor& visitor) override { visitor.visit(this); }

private:
    float m_value;
};

} // namespace engine
