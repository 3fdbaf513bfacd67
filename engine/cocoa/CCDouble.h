// CCDouble: one double boxed for the containers. Immutable; isEqual is identity and
// copy() is not supported, as for any object without a copy of its own.
#pragma once

#include "cocoa/CCDataVisitor.h"
#include "cocoa/CCObject.h"

namespace engine {

class CCDouble : public CCObject {
public:
    explicit CCDouble(double v) : m_value(v) {}

    // Autoreleased.
    static CCDouble* create(double v) {
        auto* result = new CCDouble(v);
        result->autorelease();
        return result;
    }

    double getValue() const { return m_value; }

    void acceptVisitor(CCDataVisitor& visitor) override { visitor.visit(this); }

private:
    double m_value;
};

} // namespace engine
