// The ccs label widgets and text field from script: the messages of their
// rows with the log lines each writes, the conversions of their arguments
// and results (empty texts as null, integers cut toward zero), and the
// create and createInstance forms giving widgets of their own class.
#include "StudioScriptSupport.h"

namespace engine::test {
namespace {

// The three label widgets made by the fixture's script, and a text field made in its own test, are
// driven through script alone. Each test first goes through a table of calls that must fail with a
// given message and log name, then sets values and reads them back to see how they were converted.
// The widgets are shared within a test, so later checks depend on the calls before them. The
// fixture makes fresh ones for the next test.
class StudioTextWidgetScriptTest : public StudioScriptFixture {
protected:
    // The base class keeps just the pointer and runs the script in SetUp, so the text has to
    // outlive the constructor, as a literal does.
    StudioTextWidgetScriptTest()
        : StudioScriptFixture(
              "var lb = ccs.Label.create(); var la = ccs.LabelAtlas.create(); var bm = ccs.LabelBMFont.create();") {}
};

TEST_F(StudioTextWidgetScriptTest, LabelRowsRaiseTheirMessagesAndLogWhatTheyLog) {
    const char* epa = "Error processing arguments";
    const char* ino = "Invalid Native Object";
    const char* plain = "wrong number of arguments";
    // A receiver of the wrong widget class is refused like a plain object:
    // lb.getStringLength.call(la) fails though la is a live widget. Text arguments take numbers,
    // but null, undefined and plain objects are conversion errors. In the last setProperty row
    // four good arguments come before the bad one, and the check after the loop shows that none of
    // them was applied.
    const MessageCase cases[] = {
        {"lb.setText()", "wrong number of arguments: 0, was expecting 1", nullptr},
        {"lb.setText(null)", epa, "js_engine_studio_Label_setText"},
        {"lb.setText(undefined)", epa, "js_engine_studio_Label_setText"},
        {"lb.setFontSize('abc')", epa, "js_engine_studio_Label_setFontSize"},
        {"lb.setTextAreaSize(5)", epa, "js_engine_studio_Label_setTextAreaSize"},
        {"lb.getFontName.call({})", ino, "js_engine_studio_Label_getFontName"},
        {"lb.getStringLength.call(la)", ino, "js_engine_studio_Label_getStringLength"},
        {"lb.getFontSize(1)", "wrong number of arguments: 1, was expecting 0", nullptr},
        {"ccs.Label.create(1)", plain, nullptr},
        {"ccs.Label.createInstance(1)", plain, nullptr},
        {"new ccs.Label(1)", "wrong number of arguments: 1, was expecting 0", nullptr},
        {"la.setProperty('1', 'a.png', 8, 8)", "wrong number of arguments: 4, was expecting 5", nullptr},
        {"la.setProperty('1', 'a.png', 'x', 8, '0')", epa, "js_engine_studio_LabelAtlas_setProperty"},
        {"la.setProperty('1', 'a.png', 8, 8, null)", epa, "js_engine_studio_LabelAtlas_setProperty"},
        {"la.setStringValue.call(lb, '1')", ino, "js_engine_studio_LabelAtlas_setStringValue"},
        {"ccs.LabelAtlas.create(1)", plain, nullptr},
        {"new ccs.LabelAtlas(1)", "wrong number of arguments: 1, was expecting 0", nullptr},
        {"bm.setFntFile()", "wrong number of arguments: 0, was expecting 1", nullptr},
        {"bm.setText({})", epa, "js_engine_studio_LabelBMFont_setText"},
        {"bm.getStringValue.call({})", ino, "js_engine_studio_LabelBMFont_getStringValue"},
        {"ccs.LabelBMFont.createInstance(1)", plain, nullptr},
    };
    for (const MessageCase& c : cases) {
        expectMessage(c);
    }
    // A refused setProperty changed nothing.
    check("la.getStringValue() === null");
}

TEST_F(StudioTextWidgetScriptTest, LabelResultsAndArgumentsConvertAsTheirKinds) {
    // These are the values of a label nobody has touched, so the line must stay ahead of the
    // setters.
    check("lb.getStringValue() === null && lb.getFontName() === 'Thonburi' && lb.getFontSize() === 10");
    // The number 12 becomes the text '12', of length 2, and the size 12.7 is stored as 12.
    run("lb.setText(12); lb.setFontSize(12.7);");
    check("lb.getStringValue() === '12' && lb.getStringLength() === 2 && lb.getFontSize() === 12");
    // An empty font name is accepted, unlike null as a text, and then reads back as null.
    run("lb.setFontName('');");
    check("lb.getFontName() === null");
    // The doubled backslash leaves the escape for the script to read. The text has two characters
    // of two bytes each in UTF-8, and the length of 4 counts bytes.
    run("lb.setText('\\u00e9\\u00e9');");
    check("lb.getStringLength() === 4");
    // Sizes are built anew for each call, so two reads are never the same object and changing one
    // cannot alter the widget.
    check("lb.getTextAreaSize() !== lb.getTextAreaSize() && lb.getContentSize() !== lb.getContentSize()");
    // The number 1 is taken as true for the flag and reads back as a real boolean.
    run("lb.setTextHorizontalAlignment(2); lb.setTextVerticalAlignment(1); lb.setTouchScaleChangeEnabled(1);");
    check("lb.getTextHorizontalAlignment() === 2 && lb.getTextVerticalAlignment() === 1");
    check("lb.isTouchScaleChangeEnabled() === true");
    check("lb.getVirtualRenderer() instanceof cc.LabelTTF");
    // The renderer is a native object and keeps one script object, in contrast to the sizes above.
    check("lb.getVirtualRenderer() === lb.getVirtualRenderer()");
    run("la.setStringValue('05');");
    check("la.getStringValue() === '05'");
    // No font file was set, so the text is kept and read back while the widget's width stays 0.
    run("bm.setText('AB');");
    check("bm.getStringValue() === 'AB' && bm.getContentSize().width === 0");
    // Every form of making one gives a widget of its own class.
    const char* forms[] = {"create", "createInstance"};
    const char* classes[] = {"Label", "LabelAtlas", "LabelBMFont"};
    // Two forms and three classes give six expressions. Each check evaluates its expression again
    // and so works on a new widget.
    for (const char* form : forms) {
        for (const char* cls : classes) {
            std::string made = std::string("ccs.") + cls + "." + form + "()";
            EXPECT_TRUE(evalBool((made + " instanceof ccs." + cls).c_str())) << made;
            EXPECT_EQ(evalString((made + ".getDescription()").c_str()), cls) << made;
            EXPECT_TRUE(evalBool((made + ".getVirtualRenderer() !== null").c_str())) << made;
        }
    }
    // A clone copies the children too. The child must come back as a LabelAtlas under its old
    // name, yet be a different object from the original.
    run("var holder = ccs.Layout.create(); var kid = ccs.LabelAtlas.create(); kid.setName('kid');"
        "holder.addChild(kid); var copy = holder.clone();");
    check("copy.getChildByName('kid') instanceof ccs.LabelAtlas && copy.getChildByName('kid') !== kid");
}

TEST_F(StudioTextWidgetScriptTest, TextFieldRowsRaiseTheirMessagesAndConvertAsTheirKinds) {
    run("var tf = ccs.TextField.create();");
    const char* epa = "Error processing arguments";
    // A boolean is refused as text although a number is taken. The listener method wants its
    // target as well, so a function alone is a wrong count, while null is accepted as the target
    // below.
    const MessageCase cases[] = {
        {"tf.setText(null)", epa, "js_engine_studio_TextField_setText"},
        {"tf.setText(true)", epa, "js_engine_studio_TextField_setText"},
        {"tf.setText()", "wrong number of arguments: 0, was expecting 1", nullptr},
        {"tf.setFontSize('abc')", epa, "js_engine_studio_TextField_setFontSize"},
        {"tf.hitTest(5)", epa, "js_engine_studio_TextField_hitTest"},
        // Alignments outside 0 to 2 are refused, as everywhere in the engine's conversions.
        {"tf.setTextHorizontalAlignment(9)", epa, "js_engine_studio_TextField_setTextHorizontalAlignment"},
        {"tf.setTouchSize(5)", epa, "js_engine_studio_TextField_setTouchSize"},
        {"tf.setMaxLength.call({}, 3)", "Invalid Native Object", "js_engine_studio_TextField_setMaxLength"},
        {"tf.getStringValue.call(lb)", "Invalid Native Object", "js_engine_studio_TextField_getStringValue"},
        {"new ccs.TextField(1)", "wrong number of arguments: 1, was expecting 0", nullptr},
        {"ccs.TextField.create(1)", "wrong number of arguments", nullptr},
        {"ccs.TextField.createInstance(1)", "wrong number of arguments", nullptr},
        {"tf.addEventListenerTextField(function () {})", "Invalid number of arguments", nullptr},
        {"tf.addEventListenerTextField.call({}, function () {}, null)", "Invalid Native Object",
         "js_engine_TextField_addEventListener"},
    };
    for (const MessageCase& c : cases) {
        expectMessage(c);
    }
    check("tf.getDescription() === 'TextField' && tf.getTouchSize().width === 0 && tf.getTouchSize().height === 0");
    check("tf.getPlaceHolder() === 'input words here' && tf.getFontSize() === 20 && tf.getStringValue() === null");
    run("tf.setText('short');");
    check("tf.getStringValue() === 'short'");
    run("tf.setText(12);");
    check("tf.getStringValue() === '12'");
    // The text and the place holder both held something before, so null shows that the empty
    // string replaced it.
    run("tf.setText(''); tf.setPlaceHolder('');");
    check("tf.getStringValue() === null && tf.getPlaceHolder() === null");
    // The limit is switched on and set before the text, so 'abcdef' is cut to its first three
    // characters. The size 20.9 loses its fraction, as the label's did.
    run("tf.setFontSize(20.9); tf.setMaxLengthEnabled(true); tf.setMaxLength(3); tf.setText('abcdef');");
    check("tf.getFontSize() === 20 && tf.getStringValue() === 'abc' && tf.isMaxLengthEnabled()");
    run("tf.setPasswordStyleText('#');");
    check("tf.getPasswordStyleText() === '#'");
    run("tf.setTextHorizontalAlignment(1); tf.setTouchSize({width: 100, height: 40}); tf.setTouchAreaEnabled(true);");
    check("tf.getTouchSize().width === 100 && tf.getTouchSize() !== tf.getTouchSize()");
    // The answer depends on where the widget lies, so the test asks just for a boolean.
    check("typeof tf.hitTest({x: 0, y: 0}) === 'boolean'");
    // Setting the flag sends no event by itself. It stays set until update handles it, which the
    // two checks below tell apart.
    run("var heard = []; tf.addEventListenerTextField(function (s, t) { heard.push(t); }, null);"
        "tf.setAttachWithIME(true);");
    check("tf.getAttachWithIME() === true");
    run("tf.update(0);");
    // One update clears the flag and sends exactly one event, of type 0. A second event would make
    // the joined text longer.
    check("tf.getAttachWithIME() === false && heard.join() === '0'");
    check("ccs.TextField.createInstance() instanceof ccs.TextField");
    check("ccs.TextField.createInstance().getDescription() === 'TextField'");
    check("tf.getVirtualRenderer() !== null && tf.getVirtualRenderer() === tf.getVirtualRenderer()");
}

} // namespace
} // namespace engine::test
