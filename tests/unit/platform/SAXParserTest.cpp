// The SAX walk: callbacks in document order with attribute lists, entities
// replaced, whitespace kept; malformed XML and empty files reported.
#include "FileUtilsTestTree.h"

#include "platform/CCSAXParser.h"

using namespace engine;
using namespace engine::test;

namespace {

// Each callback adds one line of text to log and its context to contexts, so a whole walk can be
// compared as one list. The tests hand it over with setDelegator before they parse.
class Recorder : public CCSAXDelegator {
public:
    void startElement(void* ctx, const char* name, const char** atts) override {
        std::string line = "start " + std::string(name);
        // The list is flat: name, value, name, value, then a null pointer. The loop does not pair
        // them, so w="2" h="3" gives " [w] [2] [h] [3]". The first entry is read at once, so an
        // element without attributes still needs a list holding just the null.
        for (const char** a = atts; *a; ++a) {
            line += " [" + std::string(*a) + "]";
        }
        log.push_back(line);
        contexts.push_back(ctx);
    }
    void endElement(void* ctx, const char* name) override {
        log.push_back("end " + std::string(name));
        contexts.push_back(ctx);
    }
    void textHandler(void* ctx, const char* s, int len) override {
        // The length alone bounds the text; no terminator is looked for.
        log.push_back("text [" + std::string(s, static_cast<size_t>(len)) + "]");
        contexts.push_back(ctx);
    }
    std::vector<std::string> log;
    std::vector<void*> contexts;
};

class SAXParserTest : public FileTreeTest {};

TEST_F(SAXParserTest, CallbacksInDocumentOrder) {
    const std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE map>\n<!-- c -->"
                            "<map w=\"2\" h=\"3\"><layer name=\"a&amp;b\"/>"
                            "<data enc=\"base64\">  x &lt;y&gt; </data><empty></empty></map>";
    CCSAXParser parser;
    Recorder rec;
    EXPECT_TRUE(parser.init("UTF-8"));
    parser.setDelegator(&rec);
    // Passed with its length and no terminator of its own.
    std::string padded = xml + "garbage-after-the-end";
    // The size is that of xml, not of padded: a parser that read on would meet the garbage after
    // the closing tag.
    EXPECT_TRUE(parser.parse(padded.data(), static_cast<unsigned>(xml.size())));
    const std::vector<std::string> expected = {
        "start map [w] [2] [h] [3]",
        "start layer [name] [a&b]",
        "end layer",
        "start data [enc] [base64]",
        "text [  x <y> ]",
        "end data",
        "start empty",
        "end empty",
        "end map",
    };
    // The declaration, the doctype, the comment and the line breaks before the root leave no line,
    // and the text around the two entities must come as a single callback.
    EXPECT_EQ(rec.log, expected);
    for (void* ctx : rec.contexts) {
        EXPECT_EQ(ctx, &parser);
    }
}

TEST_F(SAXParserTest, MalformedTextAndEmptyFilesAreReported) {
    struct Case {
        const char* what;
        std::string text;
        bool ok;
    } cases[] = {
        {"not xml", "this is not xml", false},
        {"unclosed", "<map><layer></map>", false},
        {"mismatched", "<a></b>", false},
        {"well formed", "<a/>", true},
    };
    for (const auto& c : cases) {
        CCSAXParser parser;
        Recorder rec;
        parser.setDelegator(&rec);
        // what names the failing row, since the loop would otherwise report the same source line
        // for each.
        EXPECT_EQ(parser.parse(c.text.data(), static_cast<unsigned>(c.text.size())), c.ok) << c.what;
    }

    write(bundle + "map.tmx", "<map><tile gid=\"1\"/></map>");
    write(bundle + "empty.tmx", "");
    CCSAXParser parser;
    Recorder rec;
    parser.setDelegator(&rec);
    // This overload takes a file name, given here without the bundle directory the file was
    // written to.
    EXPECT_TRUE(parser.parse("map.tmx"));
    EXPECT_EQ(rec.log, (std::vector<std::string>{"start map", "start tile [gid] [1]", "end tile", "end map"}));
    // Cleared so that the last check sees only callbacks from the two refused files.
    rec.log.clear();
    EXPECT_FALSE(parser.parse("empty.tmx"));
    captureStdout([&] { EXPECT_FALSE(parser.parse("missing.tmx")); });
    EXPECT_TRUE(rec.log.empty());
}

} // namespace
