// The text field: typed text, line ends, backspaces and the input method's
// compositions as SDL events pushed into the real view; delegate refusals;
// what the label shows (placeholder, bullets, text) and in which colour,
// compared pixel for pixel with plain labels; the factories and initialisers;
// the keyboard opened and closed through the director's view, also when an
// attached field is destroyed; a click beside the attached field letting it
// go (with its delegate's consent, no line end typed) and reaching nothing;
// and deletion on text with no lead byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "CCDirector.h"
#include "GLTestContext.h"
#include "KeyboardEvents.h"
#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/linux/CCEGLView.h"
#include "text_input_node/CCIMEDispatcher.h"
#include "text_input_node/CCTextFieldTTF.h"
#include "touch_dispatcher/EGLTouchDelegate.h"

using namespace engine;
using namespace engine::test;

namespace {

// Used for the fields and for the plain labels they are compared with, since a pixel comparison
// holds only when both are drawn in the same font.
constexpr const char* kFont = "DejaVu Sans";

// Logs every question the field asks; refuses what its flags say.
class RecordingDelegate : public CCTextFieldDelegate {
public:
    // A callback that returns true refuses, the reverse of the consent methods of an input
    // receiver, so the flags can be returned as they are. All false means a delegate that agrees
    // to everything and just listens.
    bool refuseAttach = false;
    bool refuseDetach = false;
    bool refuseInsert = false;
    bool refuseDelete = false;
    bool drawsItself = false;
    std::vector<std::string> log;

    bool onTextFieldAttachWithIME(CCTextFieldTTF*) override {
        log.push_back("attach");
        return refuseAttach;
    }
    bool onTextFieldDetachWithIME(CCTextFieldTTF*) override {
        log.push_back("detach");
        return refuseDetach;
    }
    // The line is logged before the answer is given, so a refused insertion still appears in the
    // log. The text is read by its length, not up to a terminator.
    bool onTextFieldInsertText(CCTextFieldTTF*, const char* text, int len) override {
        log.push_back("insert " + std::string(text, len));
        return refuseInsert;
    }
    bool onTextFieldDeleteBackward(CCTextFieldTTF*, const char* text, int len) override {
        log.push_back("delete " + std::string(text, len));
        return refuseDelete;
    }
    bool onDraw(CCTextFieldTTF*) override { return drawsItself; }
};

// What the label part shows, not the input text.
std::string shown(CCTextFieldTTF* field) { return field->CCLabelTTF::getString(); }

// The bullet is U+2022, three bytes in UTF-8, so bullets(2) is a string of six bytes that shows
// two signs.
std::string bullets(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += "\xE2\x80\xA2";
    }
    return text;
}

class TextFieldTTFRenderTest : public DirectorRenderTest {
protected:
    void SetUp() override {
        DirectorRenderTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the code would go on with a director or view that may not be there.
        if (HasFatalFailure()) {
            return;
        }
        captureStdout([&] { director->setOpenGLView(view); });
    }
    void TearDown() override {
        // SDL's text input state belongs to the whole process, so a test that ends with the
        // keyboard open must not hand it on to the next. It is closed while the view still exists,
        // before the base class tears down.
        captureStdout([&] { view->setIMEKeyboardState(false); });
        DirectorRenderTest::TearDown();
    }

    CCTextFieldTTF* makeField(const char* placeholder = "Name") {
        return CCTextFieldTTF::textFieldWithPlaceHolder(placeholder, kFont, 20);
    }
    // Asks SDL and the view's own flag together. A false answer says that at least one is off, so
    // tests that need both off check them one by one.
    bool keyboardOpen() const { return SDL_IsTextInputActive() && view->isKeyboardShown(); }
    void push(const std::vector<SDL_Event>& events) {
        captureStdout([&] { pushEvents(view, events); });
    }

    // The node drawn from the bottom-left corner of a target of its size.
    std::unique_ptr<OffscreenTarget> draw(CCNode* node) {
        // The target is cut to the node's size and the anchor moved to the corner, so the node
        // fills it exactly. Anchor and position stay changed afterwards.
        CCSize size = node->getContentSize();
        auto target = std::make_unique<OffscreenTarget>(static_cast<int>(size.width), static_cast<int>(size.height));
        EXPECT_TRUE(target->complete());
        node->setAnchorPoint(CCPoint(0, 0));
        node->setPosition(CCPoint(0, 0));
        renderNodeTree(node, *target);
        return target;
    }
    // A plain label as the field's factory lays it out.
    static CCLabelTTF* plainLabel(const std::string& text) {
        return CCLabelTTF::create(text.c_str(), kFont, 20, CCSizeZero, kCCTextAlignmentLeft);
    }
    // Looks at the alpha byte of each pixel, at offsets 3, 7, 11 and so on. The threshold of 64
    // leaves out faint traces, so a nearly transparent image counts as empty.
    static bool anyInk(const std::vector<uint8_t>& rgba) {
        for (size_t i = 3; i < rgba.size(); i += 4) {
            if (rgba[i] > 64) {
                return true;
            }
        }
        return false;
    }
    // The field and the label look the same, and show something.
    ::testing::AssertionResult looksLike(CCNode* field, CCNode* label, const std::string& name) {
        // Each node is drawn into a target of its own size, so the two pixel buffers can be
        // compared only when the sizes agree.
        if (field->getContentSize().width != label->getContentSize().width ||
            field->getContentSize().height != label->getContentSize().height) {
            return ::testing::AssertionFailure() << "sizes differ";
        }
        auto a = draw(field);
        // The pixels are kept in a vector of their own, so the first target can be released before
        // the second is made.
        std::vector<uint8_t> fieldPixels = a->pixels();
        a.reset();
        auto b = draw(label);
        std::vector<uint8_t> labelPixels = b->pixels();
        // Without this check two blank images would match and a field that draws nothing would
        // pass.
        if (!anyInk(labelPixels)) {
            return ::testing::AssertionFailure() << "the label shows nothing";
        }
        return imagesNear(fieldPixels, labelPixels, b->width(), b->height(), 0, name);
    }
};

// Each case pushes its steps through the view and checks the field after every step, then compares
// what the delegate heard over the whole case. In the first one "ab\ncd" arrives as a single
// event: "ab" goes in, the line end is offered separately and leads to the detach question, and
// "cd" is dropped.
TEST_F(TextFieldTTFRenderTest, KeyboardEventsDriveTheField) {
    struct Step {
        // Pushed together, with the field checked only after the last of them. Events whose state
        // in between matters need separate steps, as the three backspaces do.
        std::vector<SDL_Event> events;
        std::string text;
        // Characters, not bytes: "a\xC3\xA9" is three bytes and counts 2.
        int count;
        bool open; // the field still holds the keyboard
    };
    struct Case {
        const char* name;
        const char* initial;
        bool attach;
        bool refuseInsert;
        std::vector<Step> steps;
        // The third backspace of its case finds the text empty and so leaves no line here: the
        // delegate hears of two deletions, not three.
        std::vector<std::string> delegateLog;
    } cases[] = {
        {"a line end in one insertion cuts it and detaches",
         "",
         true,
         false,
         {{{textInputEvent("ab\ncd")}, "ab", 2, false}},
         {"insert ab", "insert \n", "detach"}},
        {"Return alone detaches, the text unchanged",
         "xy",
         true,
         false,
         {{{keyDownEvent(SDLK_RETURN)}, "xy", 2, false}},
         {"insert \n", "detach"}},
        {"keypad Enter is a line end too",
         "xy",
         true,
         false,
         {{{keyDownEvent(SDLK_KP_ENTER)}, "xy", 2, false}},
         {"insert \n", "detach"}},
        {"backspaces remove whole characters",
         "",
         true,
         false,
         {{{textInputEvent("a\xC3\xA9")}, "a\xC3\xA9", 2, true},
          {{keyDownEvent(SDLK_BACKSPACE)}, "a", 1, true},
          {{keyDownEvent(SDLK_BACKSPACE)}, "", 0, true},
          {{keyDownEvent(SDLK_BACKSPACE)}, "", 0, true}},
         {"insert a\xC3\xA9", "delete \xC3\xA9", "delete a"}},
        {"a composition and its commit are one insertion",
         "",
         true,
         false,
         {{{textEditingEvent("e"), textEditingEvent("e'")}, "", 0, true},
          {{textInputEvent("\xC3\xA9"), textEditingEvent("")}, "\xC3\xA9", 1, true}},
         {"insert \xC3\xA9"}},
        {"a composition replaced by other text is that text only",
         "",
         true,
         false,
         {{{textEditingEvent("xy"), textInputEvent("Z")}, "Z", 1, true}},
         {"insert Z"}},
        {"a refusing delegate keeps the text and the keyboard",
         "ok",
         true,
         true,
         {{{textInputEvent("ab")}, "ok", 2, true}, {{keyDownEvent(SDLK_RETURN)}, "ok", 2, true}},
         {"insert ab", "insert \n"}},
        {"typing while no field holds the keyboard reaches nothing",
         "xy",
         false,
         false,
         {{{textInputEvent("q"), keyDownEvent(SDLK_BACKSPACE), keyDownEvent(SDLK_RETURN)}, "xy", 2, false}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCTextFieldTTF* field = makeField();
        field->setString(c.initial);
        RecordingDelegate delegate;
        delegate.refuseInsert = c.refuseInsert;
        if (c.attach) {
            // An ASSERT inside the lambda leaves just the lambda, not the test, so the keyboard is
            // asserted again outside it.
            captureStdout([&] { ASSERT_TRUE(field->attachWithIME()); });
            ASSERT_TRUE(keyboardOpen());
        }
        // Set after the attach, so no "attach" line appears in the expected logs, and after
        // setString, so the log starts with the first event.
        field->setDelegate(&delegate);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = c.steps[i];
            push(step.events);
            EXPECT_EQ(field->getString(), step.text);
            EXPECT_EQ(field->getCharCount(), step.count);
            EXPECT_EQ(keyboardOpen(), step.open);
            // An empty text brings the placeholder back into the label, while getString still
            // returns the empty input.
            EXPECT_EQ(shown(field), step.text.empty() ? std::string("Name") : step.text);
        }
        EXPECT_EQ(delegate.log, c.delegateLog);
        // The delegate is a local of this loop, so the field must forget it before the row ends.
        // Clearing it first also means that the detach below cannot be refused.
        field->setDelegate(nullptr);
        captureStdout([&] { field->detachWithIME(); });
    }
}

// The number of bullets follows the bytes, not the characters: "\xC3\xA9" is one character of two
// bytes and shows two bullets. Both getters go on returning the real text, so the mask exists in
// the label alone.
TEST_F(TextFieldTTFRenderTest, SecureEntryShowsOneBulletPerByte) {
    struct Case {
        const char* text;
        int chars;
        int bytes;
    } cases[] = {{"abc", 3, 3}, {"\xC3\xA9", 1, 2}, {"\xC3\xA4\xC3\xB6\xC3\xBC", 3, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CCTextFieldTTF* field = makeField();
        field->setSecureTextEntry(true);
        field->setString(c.text);
        EXPECT_STREQ(field->getString(), c.text);
        EXPECT_STREQ(field->getContentText(), c.text);
        EXPECT_EQ(field->getCharCount(), c.chars);
        EXPECT_EQ(shown(field), bullets(c.bytes));
        // The label's string could be right while its image is stale, so the drawn result is
        // compared as well.
        EXPECT_TRUE(looksLike(field, plainLabel(bullets(c.bytes)), "textfield-secure"));
        // Off again shows the text; the same mode twice changes nothing.
        field->setSecureTextEntry(false);
        EXPECT_EQ(shown(field), c.text);
        field->setSecureTextEntry(false);
        EXPECT_EQ(shown(field), c.text);
        EXPECT_TRUE(looksLike(field, plainLabel(c.text), "textfield-plain"));
        // Switched on twice, because a second masking that started from the label's string would
        // count the bullets' own bytes: for "abc" that would be nine bullets and not three.
        field->setSecureTextEntry(true);
        field->setSecureTextEntry(true);
        EXPECT_EQ(shown(field), bullets(c.bytes));
    }
}

TEST_F(TextFieldTTFRenderTest, EmptyFieldDrawsItsPlaceholderInThePlaceholderColour) {
    CCTextFieldTTF* field = makeField("Name");
    EXPECT_EQ(field->getColorSpaceHolder().r, 127);
    EXPECT_EQ(field->getColorSpaceHolder().g, 127);
    EXPECT_EQ(field->getColorSpaceHolder().b, 127);
    // Placeholder and text get colours with no channel in common, so drawing one in the other's
    // colour cannot pass.
    field->setColorSpaceHolder(ccc3(255, 0, 0));
    field->setColor(ccc3(0, 255, 0));
    CCLabelTTF* red = plainLabel("Name");
    red->setColor(ccc3(255, 0, 0));
    EXPECT_TRUE(looksLike(field, red, "textfield-placeholder"));
    // The node's own colour is back after the draw, and draws the text.
    EXPECT_EQ(field->getColor().r, 0);
    EXPECT_EQ(field->getColor().g, 255);
    field->setString("Hi");
    CCLabelTTF* green = plainLabel("Hi");
    green->setColor(ccc3(0, 255, 0));
    EXPECT_TRUE(looksLike(field, green, "textfield-text"));
    // A secure placeholder is not masked.
    field->setString("");
    field->setSecureTextEntry(true);
    // The field has no input here, so there is nothing to hide, and the placeholder has to stay
    // readable as a prompt.
    EXPECT_EQ(shown(field), "Name");
}

TEST_F(TextFieldTTFRenderTest, ADelegateThatDrawsLeavesTheFieldUndrawn) {
    CCTextFieldTTF* field = makeField("Name");
    RecordingDelegate delegate;
    delegate.drawsItself = true;
    field->setDelegate(&delegate);
    auto target = draw(field);
    // The delegate claims the drawing but draws nothing itself, so any ink found here would come
    // from the field.
    EXPECT_FALSE(anyInk(target->pixels()));
    delegate.drawsItself = false;
    target.reset();
    // The same field and delegate with the flag cleared: the answer is asked for at each draw and
    // not remembered.
    target = draw(field);
    EXPECT_TRUE(anyInk(target->pixels()));
}

TEST_F(TextFieldTTFRenderTest, FactoriesStartEmptyAndInitialisersTakeThePlaceholder) {
    // The placeholder given to the factory is shown but is not input: the label reads "Name" while
    // the text is empty and the count 0.
    CCTextFieldTTF* three = makeField("Name");
    ASSERT_NE(three, nullptr);
    EXPECT_STREQ(three->getString(), "");
    EXPECT_STREQ(three->getPlaceHolder(), "Name");
    EXPECT_EQ(shown(three), "Name");
    EXPECT_EQ(three->getCharCount(), 0);
    EXPECT_FALSE(three->isSecureTextEntry());
    EXPECT_EQ(three->getDelegate(), nullptr);
    EXPECT_EQ(three->getHorizontalAlignment(), kCCTextAlignmentLeft);
    EXPECT_FLOAT_EQ(three->getFontSize(), 20);

    CCTextFieldTTF* five =
        CCTextFieldTTF::textFieldWithPlaceHolder("Name", CCSize(100, 30), kCCTextAlignmentRight, kFont, 20);
    ASSERT_NE(five, nullptr);
    EXPECT_STREQ(five->getString(), "");
    EXPECT_EQ(shown(five), "Name");
    EXPECT_EQ(five->getHorizontalAlignment(), kCCTextAlignmentRight);
    EXPECT_FLOAT_EQ(five->getDimensions().width, 100);

    // A null placeholder is taken as an empty one, so the getter can be compared as a string and
    // nothing is shown.
    CCTextFieldTTF* none = makeField(nullptr);
    EXPECT_STREQ(none->getPlaceHolder(), "");
    EXPECT_EQ(shown(none), "");

    // Initialised directly, the placeholder's text becomes the input text.
    auto* direct = new CCTextFieldTTF();
    // This is where the initialiser and the factory differ: called directly it leaves "Seed" as
    // input with a count of 4, where the factory starts with an empty text.
    ASSERT_TRUE(direct->initWithPlaceHolder("Seed", kFont, 20));
    EXPECT_STREQ(direct->getString(), "Seed");
    EXPECT_EQ(direct->getCharCount(), 4);
    // Made with new, so the test owns the reference and has to release it.
    direct->release();
    auto* directFive = new CCTextFieldTTF();
    ASSERT_TRUE(directFive->initWithPlaceHolder("Seed", CCSize(80, 20), kCCTextAlignmentCenter, kFont, 20));
    EXPECT_STREQ(directFive->getString(), "Seed");
    EXPECT_EQ(directFive->getHorizontalAlignment(), kCCTextAlignmentCenter);
    directFive->release();
}

TEST_F(TextFieldTTFRenderTest, TextAndPlaceholderSetters) {
    CCTextFieldTTF* field = makeField("Name");
    field->setString("abc");
    // Its own text passed back in.
    field->setString(field->getString());
    EXPECT_STREQ(field->getString(), "abc");
    field->setPlaceHolder("Other");
    EXPECT_EQ(shown(field), "abc") << "the text stays shown";
    // Null clears the text as an empty string would, and the label falls back to the placeholder
    // that was set while "abc" was showing.
    field->setString(nullptr);
    EXPECT_STREQ(field->getString(), "");
    EXPECT_EQ(field->getCharCount(), 0);
    EXPECT_EQ(shown(field), "Other");
    field->setPlaceHolder("Third");
    EXPECT_EQ(shown(field), "Third") << "shown at once while empty";
    field->setPlaceHolder(nullptr);
    EXPECT_STREQ(field->getPlaceHolder(), "");
    EXPECT_EQ(shown(field), "");
}

// A deletion walks back over UTF-8 continuation bytes, those from 0x80 to 0xBF, until it meets
// another byte. For "a\xE2\x82\xAC" it passes 0xAC and 0x82, stops at 0xE2 and removes three
// bytes. In the last row it passes thirty bytes and stops at the "a", so all 31 go as one
// character.
TEST_F(TextFieldTTFRenderTest, DeletionNeverReadsBeforeTheText) {
    struct Case {
        std::string text;
        std::string deleted;
        std::string left;
        int count;
    } cases[] = {
        {"ab", "b", "a", 1},
        {"a\xE2\x82\xAC", "\xE2\x82\xAC", "a", 1},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "", 0},
        // No lead byte at all: the scan stops at the start and the whole
        // text goes. Long enough to live on the heap, where reading before
        // it is caught.
        {std::string(40, '\x80'), std::string(40, '\x80'), "", 0},
        {"a" + std::string(30, '\xBF'), "a" + std::string(30, '\xBF'), "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        CCTextFieldTTF* field = makeField("Name");
        RecordingDelegate delegate;
        field->setDelegate(&delegate);
        field->setString(c.text.c_str());
        // Called on the field itself, without attaching it, so neither the dispatcher nor the
        // keyboard plays a part.
        field->deleteBackward();
        // An ASSERT, because the next line reads the first entry and would run past the end of an
        // empty log.
        ASSERT_EQ(delegate.log.size(), 1u);
        EXPECT_EQ(delegate.log[0], "delete " + c.deleted);
        EXPECT_EQ(field->getString(), c.left);
        EXPECT_EQ(field->getCharCount(), c.count);
        EXPECT_EQ(shown(field), c.left.empty() ? "Name" : c.left);
        // A refusing delegate keeps the character.
        field->setString(c.text.c_str());
        delegate.refuseDelete = true;
        // The delegate is asked before anything is removed, so after a refusal the text has to be
        // whole again, byte for byte.
        field->deleteBackward();
        EXPECT_EQ(field->getString(), c.text);
        field->setDelegate(nullptr);
    }
}

TEST_F(TextFieldTTFRenderTest, AttachingOpensTheKeyboardWithConsent) {
    LoggingReceiver notices;
    CCTextFieldTTF* field = makeField();
    RecordingDelegate delegate;
    field->setDelegate(&delegate);

    delegate.refuseAttach = true;
    // The refusal comes before the view is asked for a keyboard, so there is no notice at all, not
    // even a show followed by a hide.
    EXPECT_FALSE(field->attachWithIME());
    EXPECT_FALSE(keyboardOpen());
    EXPECT_TRUE(notices.notices.empty());

    delegate.refuseAttach = false;
    captureStdout([&] { EXPECT_TRUE(field->attachWithIME()); });
    EXPECT_TRUE(keyboardOpen());
    EXPECT_EQ(noticeKinds(notices), (std::vector<std::string>{"willShow", "didShow"}));

    delegate.refuseDetach = true;
    EXPECT_FALSE(field->detachWithIME());
    // One event with two effects: "x" is inserted, then the line end asks for a detach, which is
    // refused. The text is "x" without the line end and the keyboard stays open.
    push({textInputEvent("x\n")});
    EXPECT_TRUE(keyboardOpen()) << "a refused detach keeps the keyboard";
    EXPECT_STREQ(field->getString(), "x");

    delegate.refuseDetach = false;
    // Drops the notices of the opening, so that the list below holds the closing alone.
    notices.notices.clear();
    captureStdout([&] { EXPECT_TRUE(field->detachWithIME()); });
    EXPECT_FALSE(keyboardOpen());
    EXPECT_EQ(noticeKinds(notices), (std::vector<std::string>{"willHide", "didHide"}));
    EXPECT_FALSE(field->detachWithIME()) << "not attached any more";
    field->setDelegate(nullptr);
}

TEST_F(TextFieldTTFRenderTest, AFieldDestroyedWhileAttachedClosesTheKeyboard) {
    LoggingReceiver notices;
    auto* field = new CCTextFieldTTF();
    ASSERT_TRUE(field->initWithPlaceHolder("", kFont, 20));
    captureStdout([&] { ASSERT_TRUE(field->attachWithIME()); });
    ASSERT_TRUE(keyboardOpen());
    notices.notices.clear();
    // The test holds the one reference, so this destroys the field while it is still attached. Its
    // destruction has to close the keyboard, since no detach is called.
    captureStdout([&] { field->release(); });
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_FALSE(view->isKeyboardShown()) << "or every later touch would be swallowed";
    EXPECT_EQ(noticeKinds(notices), (std::vector<std::string>{"willHide", "didHide"}));
    // Typing reaches nothing (and nothing destroyed).
    push({textInputEvent("late"), keyDownEvent(SDLK_BACKSPACE)});

    // A field that gave the keyboard to another does not close it.
    CCTextFieldTTF* first = makeField();
    first->retain();
    CCTextFieldTTF* second = makeField();
    captureStdout([&] {
        ASSERT_TRUE(first->attachWithIME());
        // Attaching the second field makes the first let go. From here on the keyboard belongs to
        // the second, and letting go of the first must not touch it.
        ASSERT_TRUE(second->attachWithIME());
        first->release();
    });
    EXPECT_TRUE(keyboardOpen());
    push({textInputEvent("z")});
    EXPECT_STREQ(second->getString(), "z");
}

// The phases of every touch that reaches the engine.
class TouchPhases : public EGLTouchDelegate {
public:
    // Moves are left out on purpose below, so a plain click is recorded as "began" and "ended".
    std::vector<std::string> phases;
    void touchesBegan(CCSet*, CCEvent*) override { phases.push_back("began"); }
    void touchesMoved(CCSet*, CCEvent*) override {}
    void touchesEnded(CCSet*, CCEvent*) override { phases.push_back("ended"); }
    void touchesCancelled(CCSet*, CCEvent*) override { phases.push_back("cancelled"); }
};

// Each row puts a field into a fresh scene, attaches it, types "Bo" and clicks once. The checks
// then cover the touch, the delegate's log, the keyboard and its notices, and whether a further
// "x" still arrives.
TEST_F(TextFieldTTFRenderTest, AClickBesideTheAttachedFieldLetsItGo) {
    enum Delegate { kNone, kConsenting, kRefusing };
    struct Case {
        const char* name;
        Delegate delegate;
        bool onField;                   // the click falls on the field, else beside it
        bool finger;                    // a finger, else the mouse
        bool hidden;                    // the field's parent is hidden
        bool detached;                  // the field lets the keyboard go
        std::vector<std::string> asked; // what the delegate hears of the click
    } cases[] = {
        {"beside, no delegate", kNone, false, false, false, true, {}},
        // It would send its text on a line end: the click types none.
        {"beside, a consenting delegate", kConsenting, false, false, false, true, {"detach"}},
        {"beside, a refusing delegate", kRefusing, false, false, false, false, {"detach"}},
        {"a finger beside", kConsenting, false, true, false, true, {"detach"}},
        {"on the field", kConsenting, true, false, false, false, {}},
        {"a finger on the field", kNone, true, true, false, false, {}},
        {"where a hidden field stands", kConsenting, true, false, true, true, {"detach"}},
    };
    TouchPhases touches;
    // The view is given a pointer to a local, so it is taken back at the end of the test.
    view->setTouchDelegate(&touches);
    LoggingReceiver notices;
    const CCSize win = director->getWinSize();
    const CCPoint centre(win.width / 2, win.height / 2);
    // Three points above the bottom edge, straight below the centre where the field stands.
    const CCPoint beside(win.width / 2, 3);
    // Down and up at a scene point, as the window delivers them.
    auto click = [&](const CCPoint& at, bool finger) {
        const CCRect& port = view->getViewPortRect();
        const float x = at.x * view->getScaleX() + port.origin.x;
        // The scene counts y upwards and the window downwards, so y is turned over before scaling:
        // in a scene 320 high, a point at 3 becomes 317. The viewport's origin is added last
        // because it is already in window units.
        const float y = (win.height - at.y) * view->getScaleY() + port.origin.y;
        SDL_Event down{};
        SDL_Event up{};
        if (finger) {
            down.type = SDL_FINGERDOWN;
            up.type = SDL_FINGERUP;
            for (SDL_Event* e : {&down, &up}) {
                e->tfinger.touchId = 1;
                e->tfinger.fingerId = 3;
                // SDL gives finger positions as fractions of the window from 0 to 1, whereas the
                // mouse below uses whole pixels. The ids are the same for down and up, so that
                // both belong to one finger.
                e->tfinger.x = x / view->getFrameSize().width;
                e->tfinger.y = y / view->getFrameSize().height;
            }
        } else {
            down.type = SDL_MOUSEBUTTONDOWN;
            up.type = SDL_MOUSEBUTTONUP;
            for (SDL_Event* e : {&down, &up}) {
                e->button.button = SDL_BUTTON_LEFT;
                e->button.x = static_cast<int>(x);
                e->button.y = static_cast<int>(y);
            }
        }
        captureStdout([&] {
            view->handleEvent(down);
            view->handleEvent(up);
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCScene* scene = CCScene::create();
        CCNode* parent = CCNode::create();
        scene->addChild(parent);
        CCTextFieldTTF* field = CCTextFieldTTF::textFieldWithPlaceHolder("Ann", kFont, 12);
        field->setPosition(centre);
        parent->addChild(field);
        // The parent is hidden, not the field, so the field's own visible flag stays set. A click
        // at its place must still count as beside it.
        parent->setVisible(!c.hidden);
        // The field is centred on its position, so it reaches half its height downwards. If that
        // were as much as the distance to the lower point, the rows for a click beside it would
        // hit the field.
        ASSERT_LT(field->getContentSize().height / 2, centre.y - beside.y) << "beside must miss the field";
        RecordingDelegate delegate;
        delegate.refuseDetach = c.delegate == kRefusing;
        if (c.delegate != kNone) {
            field->setDelegate(&delegate);
        }
        // On the first row no scene is running and the director has to be started with one. Later
        // rows replace the scene of the row before.
        if (director->getRunningScene()) {
            director->replaceScene(scene);
        } else {
            director->runWithScene(scene);
        }
        // One frame lets the director take up the new scene, so that the field is on stage before
        // it is attached and clicked.
        captureStdout([&] { frame(); });
        captureStdout([&] { ASSERT_TRUE(field->attachWithIME()); });
        push({textInputEvent("Bo")});
        // Attaching and typing have already logged an "attach", an "insert Bo" and the opening
        // notices. They are dropped so that what follows comes from the click.
        delegate.log.clear();
        notices.notices.clear();
        touches.phases.clear();

        click(c.onField ? centre : beside, c.finger);
        // Holds for every row, also for a click on the field and for a refused detach: while a
        // field is attached, neither the down nor the up is passed on.
        EXPECT_TRUE(touches.phases.empty()) << "the click itself reaches nothing";
        EXPECT_EQ(delegate.log, c.asked);
        EXPECT_EQ(keyboardOpen(), !c.detached);
        const std::vector<std::string> hidden{"willHide", "didHide"};
        EXPECT_EQ(noticeKinds(notices), c.detached ? hidden : std::vector<std::string>());
        push({textInputEvent("x")});
        // Shows who has the input after the click: a field that stayed takes the "x" and reads
        // "Box", one that has gone keeps "Bo".
        EXPECT_STREQ(field->getString(), c.detached ? "Bo" : "Box");

        // The next click reaches the scene once the field has gone.
        delegate.refuseDetach = false;
        if (!c.detached) {
            captureStdout([&] { EXPECT_TRUE(field->detachWithIME()); });
        }
        click(beside, c.finger);
        // Both phases arrive, so swallowing ended with the earlier click and did not leave half a
        // touch behind.
        EXPECT_EQ(touches.phases, (std::vector<std::string>{"began", "ended"}));
        field->setDelegate(nullptr);
    }
    view->setTouchDelegate(nullptr);
}

// The director without a view: attaching works, no keyboard opens.
class TextFieldWithoutViewRenderTest : public DirectorRenderTest {};

TEST_F(TextFieldWithoutViewRenderTest, AttachingWithoutAViewOpensNothing) {
    // The fixture has a view, but here the director was never given it, and the field reaches the
    // keyboard through the director.
    ASSERT_EQ(director->getOpenGLView(), nullptr);
    CCTextFieldTTF* field = CCTextFieldTTF::textFieldWithPlaceHolder(nullptr, kFont, 20);
    EXPECT_TRUE(field->attachWithIME());
    EXPECT_FALSE(view->isKeyboardShown());
    // Sent straight to the dispatcher, since this test pushes no events through a view. Being
    // attached is enough to receive text, with or without a keyboard.
    CCIMEDispatcher::sharedDispatcher()->dispatchInsertText("ab", 2);
    EXPECT_STREQ(field->getString(), "ab");
    EXPECT_TRUE(field->detachWithIME());
    EXPECT_FALSE(view->isKeyboardShown());
}

} // namespace
