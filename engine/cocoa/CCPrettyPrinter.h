// CCPrettyPrinter: renders a tree of value objects as tab-indented text with
// <array>, <dict> and <set> tags, for the configuration's dump. Numbers are
// printed with "." whatever the locale.
#pragma once

#include "cocoa/CCDataVisitor.h"

#include <string>

namespace engine {

class CCPrettyPrinter : public CCDataVisitor {
public:
    explicit CCPrettyPrinter(int indentLevel = 0);

    // Empties the result; the indent stays.
    virtual void clear();
    virtual std::string getResult();

    // The address, as "%p".
    void visitObject(const CCObject* p) override;
    void visit(const CCBool* p) override;
    void visit(const CCInteger* p) override;
    void visit(const CCFloat* p) override;
    void visit(const CCDouble* p) override;
    void visit(const CCString* p) override;
    void visit(const CCArray* p) override;
    void visit(const CCDictionary* p) override;
    void visit(const CCSet* p) override;

private:
    void setIndentLevel(int indentLevel);

    int m_indentLevel;
    std::string m_indentStr;
    std::string m_result;
};

} // namespace engine
