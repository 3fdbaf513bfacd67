// The pretty printer's exact text and the visitor's double dispatch.
#include "EngineTest.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCDouble.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCPrettyPrinter.h"
#include "cocoa/CCSet.h"
#include "cocoa/CCString.h"

#include <cstdio>

using namespace engine;
using namespace engine::test;

namespace {

class PrettyPrinterTest : public EngineTest {};

// Each call builds a fresh printer, so no text carries over from an earlier print. The object
// picks the visit overload for its own type inside acceptVisitor; level is the indent depth the
// printer starts from.
std::string print(CCObject* root, int level = 0) {
    CCPrettyPrinter printer(level);
    root->acceptVisitor(printer);
    return printer.getResult();
}

TEST_F(PrettyPrinterTest, WorkedExampleIsByteExact) {
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCString::create("x"), "a");
    CCArray* array = CCArray::create();
    array->addObject(CCInteger::create(1));
    dict->setObject(array, "b");
    // The array sits one level deeper than the dictionary, and its text opens with its own
    // newline. That is why "b: " ends its line with a space and why the elements stand at two
    // tabs.
    EXPECT_EQ(print(dict), "\n<dict>\n\ta: x\n\tb: \n\t<array>\n\t\t00: 1\n\t</array>\n</dict>");
}

TEST_F(PrettyPrinterTest, ScalarsAndEmptyContainers) {
    struct Case {
        CCObject* object;
        std::string want;
    };
    // Strings come out unquoted and unescaped. An empty container keeps a blank line between its
    // tags, and only the set adds a newline after its closing tag.
    const Case cases[] = {
        {CCBool::create(true), "true"},
        {CCBool::create(false), "false"},
        {CCFloat::create(1.5f), "1.500000"},
        {CCDouble::create(-0.25), "-0.250000"},
        {CCInteger::create(-3), "-3"},
        {CCString::create("as is\t"), "as is\t"},
        {CCArray::create(), "\n<array>\n\n</array>"},
        {CCDictionary::create(), "\n<dict>\n\n</dict>"},
        {CCSet::create(), "\n<set>\n\n</set>\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(print(c.object), c.want);
    }
    // Level 2 indents the tags of a container by two tabs.
    EXPECT_EQ(print(CCArray::create(), 2), "\n\t\t<array>\n\n\t\t</array>");

    // A bare CCObject prints as its address. The expected text goes through the same %p, since the
    // form of a printed pointer differs between platforms.
    CCObject plain;
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(&plain));
    EXPECT_EQ(print(&plain), address);
}

TEST_F(PrettyPrinterTest, NumbersElementsAndOrdersSetMembers) {
    CCArray* array = CCArray::create();
    // 101 elements take the index from 00 to 100, which shows padding to two digits and then
    // growth to three.
    for (int i = 0; i < 101; ++i) {
        array->addObject(CCString::create("s"));
    }
    std::string text = print(array);
    EXPECT_NE(text.find("\t00: s\n\t01: s\n"), std::string::npos);
    EXPECT_NE(text.find("\t99: s\n\t100: s\n</array>"), std::string::npos);

    CCSet* set = CCSet::create();
    CCInteger* a = CCInteger::create(1);
    CCInteger* b = CCInteger::create(2);
    set->addObject(a);
    set->addObject(b);
    // Members are printed in address order, not insertion order, so the expected text depends on
    // where the two objects were allocated.
    const bool aFirst = a < b;
    EXPECT_EQ(print(set), aFirst ? "\n<set>\n\t1\n\t2\n</set>\n" : "\n<set>\n\t2\n\t1\n</set>\n");

    // Without clear, a second print adds to the first.
    CCPrettyPrinter printer;
    a->acceptVisitor(printer);
    b->acceptVisitor(printer);
    EXPECT_EQ(printer.getResult(), "12");
    printer.clear();
    EXPECT_EQ(printer.getResult(), "");
}

// A visitor that records which overload each object reached.
class Recorder : public CCDataVisitor {
public:
    std::string log;
    // Only the string overload and the fallback are overridden; for the other kinds the base
    // class's visit ends in visitObject. The objects still reach those overloads, as acceptVisitor
    // takes the base type.
    void visitObject(const CCObject*) override { log += "object "; }
    void visit(const CCString*) override { log += "string "; }
};

TEST_F(PrettyPrinterTest, UnhandledKindsFallBackToVisitObject) {
    Recorder recorder;
    CCObject* objects[] = {CCString::create("x"), CCBool::create(true), CCInteger::create(1),   CCFloat::create(1),
                           CCDouble::create(1),   CCArray::create(),    CCDictionary::create(), CCSet::create()};
    for (CCObject* o : objects) {
        o->acceptVisitor(recorder);
    }
    EXPECT_EQ(recorder.log, "string object object object object object object object ");
}

} // namespace
