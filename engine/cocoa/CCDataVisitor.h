// Double dispatch over the value objects: each value class's acceptVisitor
// calls the visit overload of its own class; anything else is visitObject.
#pragma once

#include <string>

namespace engine {

class CCObject;
class CCBool;
class CCInteger;
class CCFloat;
class CCDouble;
class CCString;
class CCArray;
class CCDictionary;
class CCSet;

class CCDataVisitor {
public:
    virtual ~CCDataVisitor() = default;

    virtual void visitObject(const CCObject* p) = 0;
    virtual void visit(const CCBool* p);
    virtual void visit(const CCInteger* p);
    virtual void visit(const CCFloat* p);
    virtual void visit(const CCDouble* p);
    virtual void visit(const CCString* p);
    virtual void visit(const CCArray* p);
    virtual void visit(const CCDictionary* p);
    virtual void visit(const CCSet* p);
};

} // namespace engine
