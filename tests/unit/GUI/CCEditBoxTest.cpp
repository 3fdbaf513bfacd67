// The edit box over the GL view's text input: a tap opens it, typed text
// (SDL text events into the view) and backspace edit it; the maximum length
// in UTF-16 units of the resulting text; the delegate's order (begin,
// changed with the whole text, end and return on every end); the password's
// bullet per byte while editing and after, in pixels; the placeholder and
// the cut to the box width; the font rules; the keyboard's rectangle from
// the settings moving the view only for a box it would cover, and the show
// notice sent again for a box opened while the keyboard is up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "GUI/CCControlExtension/CCScale9Sprite.h"
#include "GUI/CCEditBox/CCEditBox.h"
#include "GUI/CCEditBox/CCEditBoxImplLinux.h"
#include "KeyboardEvents.h"
#include "label_nodes/CCLabelTTF.h"
#include "support/Settings.h"

using namespace engine;
using namespace engine::extension;
using namespace engine::test;

namespace {

// A password's mask: one bullet per byte.
std::string bulletsFor(const std::string& text) {
    std::string bullets;
    for (size_t i = 0; i < text.size(); ++i) {
        bullets += "\xE2\x97\x8F";
    }
    return bullets;
}

class EditRecorder : public CCEditBoxDelegate {
public:
    void editBoxEditingDidBegin(CCEditBox*) override { events.push_back("begin"); }
    void editBoxEditingDidEnd(CCEditBox*) override { events.push_back("end"); }
    void editBoxTextChanged(CCEditBox*, const std::string& text) override { events.push_back("changed " + text); }
    void editBoxReturn(CCEditBox*) override { events.push_back("return"); }
    std::vector<std::string> events;
};

class EditBoxTest : public ControlTouchTest {
protected:
    void TearDown() override {
        ControlTouchTest::TearDown();
        Settings::shared().reset();
    }
    // A box of 40 x 12 with its bottom-left corner at (x, y).
    CCEditBox* makeBox(float x, float y) {
        CCEditBox* box = CCEditBox::create(CCSize(40, 12), CCScale9Sprite::create());
        box->setAnchorPoint(CCPoint(0, 0));
        box->setPosition(CCPoint(x, y));
        box->setDelegate(&recorder);
        run(box);
        return box;
    }
    void tap(CCEditBox* box) {
        const CCRect r = box->boundingBox();
        const float x = r.origin.x + r.size.width / 2;
        const float y = r.origin.y + r.size.height / 2;
        touch(0, x, y);
        touch(2, x, y);
    }
    void type(const char* text) { view->handleEvent(textInputEvent(text)); }
    void backspace() { view->handleEvent(keyDownEvent(SDLK_BACKSPACE)); }
    static CCEditBoxImplLinux* editorOf(CCEditBox* box) {
        return dynamic_cast<CCEditBoxImplLinux*>(box->getEditBoxImpl());
    }
    EditRecorder recorder;
};

TEST_F(EditBoxTest, TypingWithAMaximumLengthInUtf16Units) {
    CCEditBox* box = makeBox(10, 40);
    EXPECT_EQ(box->getMaxLength(), 0); // while the editor takes any length
    tap(box);
    ASSERT_TRUE(editorOf(box)->isEditing());
    type("abcdefgh");
    EXPECT_STREQ(box->getText(), "abcdefgh");
    box->setText("");
    box->setMaxLength(3);
    struct Case {
        const char* typed;
        const char* after;
    } const cases[] = {
        {"ab", "ab"},
        {"cd", "ab"},               // would leave 4: refused whole
        {"\xC3\xA9", "ab\xC3\xA9"}, // one unit, two bytes
        {"x", "ab\xC3\xA9"},        // full
    };
    for (const Case& c : cases) {
        type(c.typed);
        EXPECT_STREQ(box->getText(), c.after) << c.typed;
    }
    backspace();
    EXPECT_STREQ(box->getText(), "ab");
    type("\xF0\x9F\x98\x80"); // two units
    EXPECT_STREQ(box->getText(), "ab");
    backspace();
    type("\xF0\x9F\x98\x80");
    EXPECT_STREQ(box->getText(), "a\xF0\x9F\x98\x80");
    box->setMaxLength(-1);
    type("0123456789");
    EXPECT_STREQ(box->getText(), "a\xF0\x9F\x98\x80"
                                 "0123456789");
}

// Ill-formed and well-formed inserts into a box of maximum 5: the measure of
// what each leaves, never past 5, and the same whether a text is measured
// whole or as the pieces it was typed in (cut between characters).
TEST_F(EditBoxTest, AMaximumOfFiveHoldsForIllFormedAndWellFormedInserts) {
    CCEditBox* box = makeBox(10, 40);
    tap(box);
    ASSERT_TRUE(editorOf(box)->isEditing());
    box->setMaxLength(5);
    struct Case {
        const char* name;
        std::vector<std::string> typed;
        std::string after;
        unsigned long units;
        bool cutInside = false; // typed in pieces cut inside a character
    } const cases[] = {
        // The fuzz target's case: two stray bytes, then a control character
        // and U+29A6 (three bytes, one unit).
        {"stray bytes then a character", {"\x80\x80", "\x02\xE2\xA6\xA6"}, "\x80\x80\x02\xE2\xA6\xA6", 4},
        {"stray bytes past the maximum",
         {"\x80\x80\x80", "\x02\xE2\xA6\xA6", "\xFF\xFE"},
         "\x80\x80\x80\x02\xE2\xA6\xA6",
         5},
        {"a cut sequence counts its bytes",
         {"\xE2\xA6", "abc", "d"},
         "\xE2\xA6"
         "abc",
         5},
        {"a sequence completed by the insert",
         {"\xE2\xA6", "\xA6"
                      "abcd"},
         "\xE2\xA6\xA6"
         "abcd",
         5,
         true},
        {"an overlong form and a surrogate", {"\xC0\xAF", "\xED\xA0\x80", "x"}, "\xC0\xAF\xED\xA0\x80", 5},
        {"past U+10FFFF",
         {"\xF4\x90\x80\x80", "a", "b"},
         "\xF4\x90\x80\x80"
         "a",
         5},
        {"two-unit characters",
         {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "a", "\xF0\x9F\x98\x80"},
         "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
         "a",
         5},
        {"a two-unit character after four", {"abcd", "\xF0\x9F\x98\x80", "\xC3\xA9"}, "abcd\xC3\xA9", 5},
        {"well-formed text",
         {"ab", "\xC3\xA9\xE6\xB8\xB8", "cd", "c"},
         "ab\xC3\xA9\xE6\xB8\xB8"
         "c",
         5},
    };
    for (const Case& c : cases) {
        box->setText("");
        unsigned long pieces = 0;
        for (const std::string& typed : c.typed) {
            const std::string before = box->getText();
            type(typed.c_str());
            const std::string now = box->getText();
            EXPECT_LE(CCEditBoxImplLinux::lengthInUnits(now), 5u) << c.name;
            if (now != before) {
                pieces += CCEditBoxImplLinux::lengthInUnits(typed);
            }
        }
        EXPECT_EQ(box->getText(), c.after) << c.name;
        EXPECT_EQ(CCEditBoxImplLinux::lengthInUnits(c.after), c.units) << c.name;
        if (!c.cutInside) {
            EXPECT_EQ(pieces, c.units) << c.name; // whole and in pieces alike
        }
    }
}

TEST_F(EditBoxTest, DelegateHearsBeginChangesEndAndReturnOnEveryEnd) {
    CCEditBox* box = makeBox(10, 40);
    box->setPlaceHolder("name");
    tap(box);
    type("h");
    type("i");
    backspace();
    backspace();
    backspace(); // nothing left: no change
    view->handleEvent(keyDownEvent(SDLK_RETURN));
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"begin", "changed h", "changed hi", "changed h", "changed ", "end", "return"}));
    EXPECT_FALSE(editorOf(box)->isEditing());
    EXPECT_TRUE(editorOf(box)->getPlaceholderLabel()->isVisible());
    EXPECT_FALSE(editorOf(box)->getTextLabel()->isVisible());
    EXPECT_EQ(view->getTextInputReceiver(), nullptr);
    // Typing now reaches nobody.
    type("z");
    EXPECT_STREQ(box->getText(), "");
    // Leaving the scene ends editing too, with end and return.
    recorder.events.clear();
    tap(box);
    type("ok");
    box->onExit();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"begin", "changed ok", "end", "return"}));
    EXPECT_TRUE(editorOf(box)->getTextLabel()->isVisible());
    EXPECT_STREQ(editorOf(box)->getTextLabel()->getString(), "ok");
    box->onEnter();
    // A touch while the keyboard is up (the view's hook) ends it as well.
    recorder.events.clear();
    tap(box);
    view->handleTouchesAfterKeyboardShow();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"begin", "end", "return"}));
}

TEST_F(EditBoxTest, PasswordShowsABulletPerByteWhileEditingAndAfter) {
    CCEditBox* box = makeBox(0, 0);
    box->setInputFlag(kEditBoxInputFlagPassword);
    tap(box);
    type("a\xC3\xA9"); // three bytes
    const std::string bullets = "\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F";
    CCLabelTTF* active = editorOf(box)->getActiveLabel();
    EXPECT_EQ(std::string(active->getString()), bullets);
    // In pixels: the label being edited draws what a label of three bullets
    // draws, and never the text.
    CCLabelTTF* expected = CCLabelTTF::create(bullets.c_str(), active->getFontName(), active->getFontSize());
    CCLabelTTF* plain = CCLabelTTF::create("a\xC3\xA9", active->getFontName(), active->getFontSize());
    auto drawn = [&](CCLabelTTF* label) {
        label->setAnchorPoint(active->getAnchorPoint());
        label->setPosition(active->getPosition());
        OffscreenTarget target(64, 32);
        renderNodeTree(label, target);
        return target.pixels();
    };
    const std::vector<uint8_t> shown = drawn(active);
    EXPECT_TRUE(imagesNear(shown, drawn(expected), 64, 32, 0, "edit-box-password-active"));
    EXPECT_NE(shown, drawn(plain));
    view->handleEvent(keyDownEvent(SDLK_RETURN));
    EXPECT_EQ(std::string(editorOf(box)->getTextLabel()->getString()), bullets);
    EXPECT_STREQ(box->getText(), "a\xC3\xA9");
}

TEST_F(EditBoxTest, APasswordBoxNeverShowsItsTextWhateverItHoldsAndWhenTheFlagIsSet) {
    enum When { Before, AfterIdle, AfterWhileEditing };
    struct Case {
        const char* name;
        std::string text;
        bool typed; // typed while editing, else given with setText
        When flag;
    } const cases[] = {
        {"flag before the text", "abc", true, Before},
        {"flag after text typed, the box idle", "abc", true, AfterIdle},
        {"flag after text given, the box idle", "pin", false, AfterIdle},
        {"flag while the text is being edited", "abc", true, AfterWhileEditing},
        {"one stray continuation byte", "\x80", true, AfterIdle},
        {"continuation bytes only, given", "\x80\xBF", false, Before},
        {"multibyte text", "\xC3\xA9\xE6\x97\xA5", true, AfterIdle},
        {"empty", "", false, AfterIdle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCEditBox* box = makeBox(0, 0);
        CCEditBoxImplLinux* editor = editorOf(box);
        if (c.flag == Before) {
            box->setInputFlag(kEditBoxInputFlagPassword);
        }
        if (c.typed) {
            tap(box);
            type(c.text.c_str());
        } else {
            box->setText(c.text.c_str());
            if (c.flag == AfterWhileEditing) {
                tap(box);
            }
        }
        if (c.flag == AfterWhileEditing) {
            box->setInputFlag(kEditBoxInputFlagPassword);
            EXPECT_EQ(std::string(editor->getActiveLabel()->getString()), bulletsFor(c.text));
        }
        if (editor->isEditing()) {
            view->handleEvent(keyDownEvent(SDLK_RETURN));
        }
        if (c.flag == AfterIdle) {
            box->setInputFlag(kEditBoxInputFlagPassword);
        }
        ASSERT_FALSE(editor->isEditing());
        if (c.text.empty()) {
            EXPECT_TRUE(editor->getPlaceholderLabel()->isVisible());
            EXPECT_FALSE(editor->getTextLabel()->isVisible());
        } else {
            EXPECT_TRUE(editor->getTextLabel()->isVisible());
            EXPECT_FALSE(editor->getPlaceholderLabel()->isVisible());
        }
        EXPECT_EQ(std::string(editor->getTextLabel()->getString()), bulletsFor(c.text)) << "idle";
        tap(box);
        EXPECT_TRUE(editor->isEditing());
        EXPECT_EQ(std::string(editor->getActiveLabel()->getString()), bulletsFor(c.text)) << "editing again";
        view->handleEvent(keyDownEvent(SDLK_RETURN));
        EXPECT_EQ(std::string(box->getText()), c.text);
        box->removeFromParent();
    }
}

TEST_F(EditBoxTest, LabelsFontsAndSettingsTables) {
    CCEditBox* box = makeBox(0, 0);
    CCEditBoxImplLinux* editor = editorOf(box);
    EXPECT_FLOAT_EQ(editor->getTextLabel()->getFontSize(), 8); // 12 x 2/3
    EXPECT_EQ(editor->getTextLabel()->getZOrder(), 9999);
    // A font name alone waits for a size; a size alone for a name.
    box->setFontName("DejaVu Sans Mono");
    EXPECT_STRNE(editor->getTextLabel()->getFontName(), "DejaVu Sans Mono");
    box->setFontSize(10);
    EXPECT_STREQ(editor->getTextLabel()->getFontName(), "DejaVu Sans Mono");
    EXPECT_FLOAT_EQ(editor->getTextLabel()->getFontSize(), 10);
    box->setText(nullptr);
    box->setPlaceHolder(nullptr);
    EXPECT_STREQ(box->getText(), "");
    EXPECT_STREQ(box->getPlaceHolder(), "");
    // A long text is cut to the box width less 10.
    box->setText("a text far too long to fit into forty points");
    EXPECT_LE(editor->getTextLabel()->getTextureRect().size.width, 30.0f);
    EXPECT_TRUE(editor->getTextLabel()->isVisible());
    EXPECT_FALSE(editor->getPlaceholderLabel()->isVisible());

    const int modes[][2] = {{0, 0}, {1, 7}, {2, 2}, {3, 5}, {4, 3}, {5, 8}, {6, 0}, {9, 0}};
    for (const auto& m : modes) {
        box->setInputMode(static_cast<EditBoxInputMode>(m[0]));
        EXPECT_EQ(editor->getKeyboardType(), m[1]) << m[0];
    }
    const int returns[][2] = {{0, 0}, {1, 9}, {2, 7}, {3, 6}, {4, 1}, {7, 0}};
    for (const auto& r : returns) {
        box->setReturnType(static_cast<KeyboardReturnType>(r[0]));
        EXPECT_EQ(editor->getReturnKeyType(), r[1]) << r[0];
    }
    box->setInputFlag(kEditBoxInputFlagInitialCapsSentence);
    EXPECT_EQ(editor->getAutocapitalizationType(), 2);
    box->setInputFlag(kEditBoxInputFlagSensitive);
    EXPECT_EQ(editor->getAutocorrectionType(), 1);
    EXPECT_FALSE(editor->isSecureTextEntry());

    auto* bare = new CCEditBox();
    EXPECT_STREQ(bare->getText(), "");
    bare->setText("x");
    bare->release();
}

TEST_F(EditBoxTest, KeyboardMovesTheViewOnlyForABoxItWouldCover) {
    // The view is 64 points high; the keyboard covers its bottom 20.
    ASSERT_FLOAT_EQ(view->getFrameSize().height, 64);
    EXPECT_EQ(view->getHeight(), 64);
    Settings::shared().set("keyboard.frame", "{{0,44},{64,20}}");
    CCEditBox* high = makeBox(10, 25); // lowered by 4: 21, clear of it
    tap(high);
    EXPECT_TRUE(view->isKeyboardShown());
    EXPECT_FLOAT_EQ(view->getKeyboardMove(), 0);
    view->handleEvent(keyDownEvent(SDLK_RETURN));
    EXPECT_FALSE(view->isKeyboardShown());

    CCEditBox* low = makeBox(10, 22); // lowered: 18, two points under its top
    tap(low);
    EXPECT_FLOAT_EQ(view->getKeyboardMove(), 2);
    view->handleEvent(keyDownEvent(SDLK_RETURN));
    EXPECT_FLOAT_EQ(view->getKeyboardMove(), 0);

    // Opened while the keyboard is up for another box: the show notice comes
    // again, and the box it covers moves the view.
    high->setPosition(CCPoint(10, 45));
    tap(high);
    EXPECT_FLOAT_EQ(view->getKeyboardMove(), 0);
    recorder.events.clear();
    tap(low);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"end", "return", "begin"}));
    EXPECT_TRUE(view->isKeyboardShown());
    EXPECT_FLOAT_EQ(view->getKeyboardMove(), 2);
    EXPECT_EQ(view->getTextInputReceiver(), editorOf(low));
    type("q");
    EXPECT_STREQ(low->getText(), "q");
    EXPECT_STREQ(high->getText(), "");
    low->onExit();
    EXPECT_FLOAT_EQ(view->getKeyboardMove(), 0);
    EXPECT_EQ(view->getTextInputReceiver(), nullptr);
}

TEST_F(EditBoxTest, BoxDestroyedWhileEditingLetsTheViewGo) {
    auto* box = CCEditBox::create(CCSize(40, 12), CCScale9Sprite::create());
    box->retain();
    box->setDelegate(&recorder);
    box->touchDownAction(box, kControlEventTouchUpInside);
    ASSERT_NE(view->getTextInputReceiver(), nullptr);
    box->release(); // never entered a scene: no exit to end it
    frame();
    EXPECT_EQ(view->getTextInputReceiver(), nullptr);
    EXPECT_FALSE(view->isKeyboardShown());
    type("gone");
    view->handleTouchesAfterKeyboardShow();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"begin"}));
}

} // namespace
