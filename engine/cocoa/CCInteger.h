// CCInteger: one int boxed for the containers. Immutable; isEqual is identity and
// copy() is not supported, as for any object without a copy of its own.
#pragma once

#include "cocoa/CCDataVisitor.h"
#include "cocoa/CCObject.h"

namespace engine {

class CCInteger : public CCObject {
public:
    explicit CCInteger(int v) : m_value(v) {}

    // Autoreleased.
    static CCInteger* create(int v) {
        auto* result = new CCInteger(v);
        result->autorelease();
        return result;
    }

    int getValue() const { return m_value; }

    void acceptVisitor(CCDataVisitor& visitor) override { visitor.visit(this); }

private:
    int m_value;
};

} // namespace engine
