/*
 * Turns a tree of value objects into text: an object's acceptVisitor calls back a visit overload,
 * which appends to m_result. Scalars add bare text without a line break, while containers write an
 * opening tag, their members one tab deeper, and a closing tag. Each member is rendered by a fresh
 * child printer made at the deeper level, and its result is appended to the parent's. Text
 * accumulates until clear, so a printer used for two objects holds both.
 */
#include "cocoa/CCPrettyPrinter.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCDouble.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCSet.h"
#include "cocoa/CCString.h"

#include <charconv>
#include <cstdio>

namespace engine {

namespace {

// "%f" without the locale's decimal separator.
std::string fixedSix(double value) {
    // The largest double needs 309 digits, a sign, the point and 6 decimals, 317 characters in
    // all, so 400 is enough.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    // to_chars writes no terminating zero, so the string is built from the range it reports.
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// "%02d: " after the indent.
std::string numberedPrefix(const std::string& indent, int index) {
    // Index 3 gives "03: " and 120 gives "120: "; an int of 11 characters with ": " and the
    // terminator still fits.
    char number[16];
    std::snprintf(number, sizeof number, "%02d: ", index);
    return indent + number;
}

} // namespace

CCPrettyPrinter::CCPrettyPrinter(int indentLevel) { setIndentLevel(indentLevel); }

void CCPrettyPrinter::clear() { m_result.clear(); }

std::string CCPrettyPrinter::getResult() { return m_result; }

// Keeps the level and its tab string in step. A negative level gives no tabs but is stored as it
// is, so the +1 and -1 around a container still cancel out.
void CCPrettyPrinter::setIndentLevel(int indentLevel) {
    m_indentLevel = indentLevel;
    m_indentStr.assign(indentLevel > 0 ? static_cast<size_t>(indentLevel) : 0u, '\t');
}

void CCPrettyPrinter::visitObject(const CCObject* p) {
    char buffer[50];
    std::snprintf(buffer, sizeof buffer, "%p", static_cast<const void*>(p));
    m_result += buffer;
}

void CCPrettyPrinter::visit(const CCBool* p) { m_result += p->getValue() ? "true" : "false"; }

void CCPrettyPrinter::visit(const CCInteger* p) { m_result += std::to_string(p->getValue()); }

void CCPrettyPrinter::visit(const CCFloat* p) { m_result += fixedSix(p->getValue()); }

void CCPrettyPrinter::visit(const CCDouble* p) { m_result += fixedSix(p->getValue()); }

void CCPrettyPrinter::visit(const CCString* p) { m_result += p->m_sString; }

// With 7 and 8 at level 0 the text is a line break, "<array>", "\t00: 7", "\t01: 8" and "</array>"
// on separate lines. An empty array leaves one blank line between its tags.
void CCPrettyPrinter::visit(const CCArray* p) {
    m_result += "\n";
    m_result += m_indentStr;
    m_result += "<array>\n";

    setIndentLevel(m_indentLevel + 1);
    for (unsigned int i = 0; i < p->data->num; ++i) {
        if (i > 0) {
            m_result += "\n";
        }
        m_result += numberedPrefix(m_indentStr, static_cast<int>(i));
        // The child takes the level already raised, so a nested container lines its tags up with
        // this array's entries.
        CCPrettyPrinter child(m_indentLevel);
        p->data->items[i]->acceptVisitor(child);
        m_result += child.getResult();
    }
    setIndentLevel(m_indentLevel - 1);

    m_result += "\n";
    m_result += m_indentStr;
    m_result += "</array>";
}

void CCPrettyPrinter::visit(const CCDictionary* p) {
    m_result += "\n";
    m_result += m_indentStr;
    m_result += "<dict>\n";

    setIndentLevel(m_indentLevel + 1);
    bool first = true;
    // Entries come out in the order of the element chain; nothing is sorted here.
    for (CCDictElement* element = p->m_pFirstElement; element != nullptr; element = element->getNext()) {
        if (!first) {
            m_result += "\n";
        }
        first = false;
        m_result += m_indentStr;
        m_result += element->getStrKey();
        m_result += ": ";
        CCPrettyPrinter child(m_indentLevel);
        element->getObject()->acceptVisitor(child);
        m_result += child.getResult();
    }
    setIndentLevel(m_indentLevel - 1);

    m_result += "\n";
    m_result += m_indentStr;
    m_result += "</dict>";
}

void CCPrettyPrinter::visit(const CCSet* p) {
    m_result += "\n";
    m_result += m_indentStr;
    m_result += "<set>\n";

    setIndentLevel(m_indentLevel + 1);
    // The set orders its members by address.
    auto* members = const_cast<CCSet*>(p);
    bool first = true;
    // Members have no number or key, and since addresses vary, their order can differ between
    // runs. The const_cast is needed because begin and end are not const; the set is not changed.
    for (CCSetIterator it = members->begin(); it != members->end(); ++it) {
        if (!first) {
            m_result += "\n";
        }
        first = false;
        m_result += m_indentStr;
        CCPrettyPrinter child(m_indentLevel);
        (*it)->acceptVisitor(child);
        m_result += child.getResult();
    }
    setIndentLevel(m_indentLevel - 1);

    m_result += "\n";
    m_result += m_indentStr;
    // Unlike the other containers, this one ends with a line break, so a separator after a nested
    // set produces an empty line.
    m_result += "</set>\n";
}

} // namespace engine
