// The text field widget: keyboard input from a fake input method (the IME
// dispatcher fed directly) cut to the maximum length in whole characters
// and masked once per byte; the mask drawn at once whenever password mode
// is set, whatever bytes the text holds; the four flags turned into events
// on the next frame; setText in plain and password mode; the style text's
// check; the touch area; the keyboard opened on the GL view by a touch or
// attachWithIME; a click on the view beside the field (outside its touch
// area) letting it go; clones with pending flags; and nothing typed in the
// log.
#include "WidgetTestSupport.h"

#include "Studio/GUI/TextField.h"
#include "Studio/Trigger/ObjectFactory.h"
#include "text_input_node/CCIMEDispatcher.h"

#include <SDL2/SDL.h>

namespace engine::test {
namespace {

using namespace engine::ui;

// Keeps two parallel lists, one entry each per event, in order of arrival. The fixture's
// takeEvents empties only the event list, so senders still holds every sender since the test
// began.
class TextFieldEventLog : public CCObject {
public:
    void onEvent(CCObject* sender, TextFiledEventType type) {
        events.push_back(static_cast<int>(type));
        senders.push_back(sender);
    }
    std::vector<int> events;
    std::vector<CCObject*> senders;
};

class TextFieldWidgetTest : public WidgetTouchTest {
protected:
    // The log is made with new, so the fixture owns one reference to it and gives it back in
    // TearDown. The base SetUp has to run first, as it prepares the group and view that the
    // helpers use.
    void SetUp() override {
        WidgetTouchTest::SetUp();
        fieldLog = new TextFieldEventLog();
    }
    void TearDown() override {
        // SDL's text input state belongs to the whole process, so a test that ends with the
        // keyboard open would pass it on to the next one. It is closed while the view still
        // exists, before the base class tears down.
        captureStdout([&] { view->setIMEKeyboardState(false); });
        fieldLog->release();
        WidgetTouchTest::TearDown();
    }
    // A running field at (100, 100) that reports to fieldLog.
    TextField* runningField() {
        TextField* field = TextField::create();
        field->setName("field");
        field->setFontName("DejaVu Sans");
        field->setPosition(CCPoint(100, 100));
        field->addEventListenerTextField(fieldLog, textfieldeventselector(TextFieldEventLog::onEvent));
        group->addWidget(field);
        // The table tests call this once per row. The group goes into the running scene for the
        // first field only; later fields join a group that already has a parent.
        if (!group->getParent()) {
            run(group);
        }
        return field;
    }
    // The cast gives null when the field has no renderer of this type, so this is for fields made
    // with create(), not for one made with plain new.
    static UICCTextField* renderer(TextField* field) {
        return dynamic_cast<UICCTextField*>(field->getVirtualRenderer());
    }
    // What the renderer draws (not its input text).
    static std::string shown(TextField* field) { return renderer(field)->CCLabelTTF::getString(); }
    // The fake input method: each text is one insertion, "\b" a backspace.
    void type(const std::vector<std::string>& keys) {
        for (const std::string& key : keys) {
            if (key == "\b") {
                CCIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
            } else {
                // The length is in bytes, so a 3-byte character is passed with length 3. A "\n"
                // also comes this way and stands for the Return key.
                CCIMEDispatcher::sharedDispatcher()->dispatchInsertText(key.c_str(), static_cast<int>(key.size()));
            }
        }
    }
    // SDL's state and the view's own flag must agree; if just one of them were switched, this
    // would be false.
    bool keyboardOpen() const { return SDL_IsTextInputActive() && view->isKeyboardShown(); }
    std::vector<int> takeEvents() {
        std::vector<int> out;
        // The swap leaves the log empty, so each call returns only what arrived since the last
        // one. Checks that expect an exact list depend on this.
        out.swap(fieldLog->events);
        return out;
    }

    TextFieldEventLog* fieldLog = nullptr;
};

// Each row sets up a field, types into it and compares two strings: the stored input and what is
// drawn. The limit counts characters, while the mask counts bytes. Two 3-byte characters typed
// after three others with a limit of 4 therefore leave room for one (3 + 1), yet the same kind of
// two characters masked give 2 x 3 = 6 stars.
TEST_F(TextFieldWidgetTest, TypedTextKeepsToTheMaximumLengthInWholeCharactersAndIsMaskedPerByte) {
    const std::string placeholder = "input words here";
    struct Case {
        const char* name;
        bool maxOn;
        // Counted in characters; it has no effect on the rows where maxOn is false, such as the
        // one with max 1 that still takes all of "abcdef".
        int max;
        bool password;
        std::string initial;
        std::vector<std::string> keys;
        std::string text;
        std::string shown;
    } cases[] = {
        {"three present, four typed, max 5: two go in", true, 5, false, "abc", {"defg"}, "abcde", "abcde"},
        {"three 3-byte characters, two typed, max 4: one goes in",
         true,
         4,
         false,
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
         {"\xE4\xB8\xAD\xE6\x96\x87"},
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE4\xB8\xAD",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE4\xB8\xAD"},
        {"a 2-byte and an ASCII character with one left: the 2 bytes",
         true,
         3,
         false,
         "ab",
         {"\xC3\xA9x"},
         "ab\xC3\xA9",
         "ab\xC3\xA9"},
        {"at the limit nothing goes in", true, 3, false, "abc", {"z", "yz"}, "abc", "abc"},
        {"at the limit in password mode the mask is drawn again", true, 3, true, "abc", {"z"}, "abc", "***"},
        {"without a limit everything goes in", false, 1, false, "abc", {"def"}, "abcdef", "abcdef"},
        {"four ASCII characters masked: four stars", false, 0, true, "", {"ab", "cd"}, "abcd", "****"},
        {"two 3-byte characters masked: six stars",
         false,
         0,
         true,
         "",
         {"\xE6\x97\xA5\xE6\x9C\xAC"},
         "\xE6\x97\xA5\xE6\x9C\xAC",
         "******"},
        {"a backspace in password mode masks the rest", false, 0, true, "", {"abc", "\b"}, "ab", "**"},
        {"deleting the last character shows the placeholder unmasked",
         false,
         0,
         true,
         "",
         {"a", "\b"},
         "",
         placeholder},
        {"a backspace removes a whole character", true, 5, false, "a\xC3\xA9", {"\b"}, "a", "a"},
        {"text after a line end is dropped", false, 0, false, "", {"ab\ncd"}, "ab", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextField* field = runningField();
        field->setMaxLengthEnabled(c.maxOn);
        field->setMaxLength(c.max);
        field->setPasswordEnabled(c.password);
        // Comes after the limit and the mode, so the initial text is already subject to both when
        // the typing starts.
        field->setText(c.initial);
        std::string printed = captureStdout([&] {
            field->attachWithIME();
            type(c.keys);
        });
        EXPECT_EQ(field->getStringValue(), c.text);
        EXPECT_EQ(shown(field), c.shown);
        // The string "cd" is part of the keys in the four-star and line-end rows, and of the whole
        // texts "abcde" and "abcdef", so printing either the keys or the stored text there would
        // be noticed.
        EXPECT_EQ(printed.find("cd"), std::string::npos) << "nothing typed is logged: " << printed;
        // The field gives up the keyboard before it is removed, so the next row's keys go to its
        // own new field.
        captureStdout([&] { field->didNotSelectSelf(); });
        group->removeWidget(field);
    }
}

// The mode is turned on either before or after the text goes in, and both ways must end with the
// same mask: one star per byte, even for bytes that form no valid character. "\x80\xC3\xA9" loses
// its last two bytes to one backspace, as they are one character, and the remaining byte draws one
// star.
TEST_F(TextFieldWidgetTest, APasswordFieldNeverShowsItsTextWhateverItHoldsAndWhenTheModeIsSet) {
    const std::string placeholder = "input words here";
    struct Case {
        const char* name;
        bool passwordFirst; // else turned on after the text is in
        std::string given;  // set with setText first ("" for none)
        std::vector<std::string> keys;
        std::string text;
        std::string shown;
    } const cases[] = {
        {"typed after the mode is on", true, "", {"ab", "cd"}, "abcd", "****"},
        {"typed, then the mode on", false, "", {"abc"}, "abc", "***"},
        {"given, then the mode on", false, "secret", {}, "secret", "******"},
        {"one stray continuation byte typed", true, "", {"\x80"}, "\x80", "*"},
        {"continuation bytes typed, then the mode on", false, "", {"\x80\xBF"}, "\x80\xBF", "**"},
        {"continuation bytes given in password mode", true, "\x80\x80", {}, "\x80\x80", "**"},
        {"a backspace leaves one continuation byte", true, "", {"\x80\xC3\xA9", "\b"}, "\x80", "*"},
        {"multibyte text, then the mode on", false, "", {"\xE6\x97\xA5\xC3\xA9"}, "\xE6\x97\xA5\xC3\xA9", "*****"},
        {"empty: the placeholder", false, "", {}, "", placeholder},
        {"emptied by backspace: the placeholder", true, "", {"\x80", "\b"}, "", placeholder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextField* field = runningField();
        if (c.passwordFirst) {
            field->setPasswordEnabled(true);
        }
        // Rows with nothing given leave the new field untouched, so they start from its default
        // state and not from a setText call with an empty string.
        if (!c.given.empty()) {
            field->setText(c.given);
        }
        captureStdout([&] {
            field->attachWithIME();
            type(c.keys);
        });
        if (!c.passwordFirst) {
            field->setPasswordEnabled(true);
        }
        // The mask affects only the drawing: the stored text stays readable through getStringValue
        // in either mode.
        EXPECT_EQ(field->getStringValue(), c.text);
        EXPECT_EQ(shown(field), c.shown);
        // Turned off, the text shows at once; on again, the mask.
        field->setPasswordEnabled(false);
        EXPECT_EQ(shown(field), c.text.empty() ? placeholder : c.text);
        field->setPasswordEnabled(true);
        EXPECT_EQ(shown(field), c.shown);
        EXPECT_EQ(field->getStringValue(), c.text);
        captureStdout([&] { field->didNotSelectSelf(); });
        group->removeWidget(field);
    }
}

// Input only raises flags; the field's update on the next frame sends the events and clears the
// flags. The numbers are 0 for attach, 1 for detach, 2 for insertion and 3 for deletion. A flag
// holds no count, so several insertions within a frame become one event.
TEST_F(TextFieldWidgetTest, EachRaisedFlagIsOneEventOnTheNextFrame) {
    TextField* field = runningField();
    EXPECT_TRUE(field->isTouchEnabled());
    std::string printed = captureStdout([&] {
        // A touch on the field opens the keyboard.
        touch(0, 100, 100);
        // The touch has to end as well as begin on the field before the keyboard is expected to be
        // open.
        touch(2, 100, 100);
        EXPECT_TRUE(keyboardOpen());
        EXPECT_TRUE(field->getAttachWithIME());
        EXPECT_TRUE(takeEvents().empty()) << "not before the next frame";
        frame();
        EXPECT_EQ(takeEvents(), std::vector<int>{0});
        EXPECT_FALSE(field->getAttachWithIME());

        // Two insertions within one frame are one event.
        type({"se", "cret"});
        EXPECT_TRUE(takeEvents().empty());
        frame();
        EXPECT_EQ(takeEvents(), std::vector<int>{2});
        type({"\b"});
        frame();
        EXPECT_EQ(takeEvents(), std::vector<int>{3});
        frame();
        EXPECT_TRUE(takeEvents().empty()) << "each flag is cleared when sent";

        // Return: the keyboard goes, with a detach and no insertion.
        type({"\n"});
        EXPECT_FALSE(keyboardOpen());
        // Checked before the frame runs, since the frame would clear the flag and hide an
        // insertion raised by mistake.
        EXPECT_FALSE(field->getInsertText());
        frame();
        EXPECT_EQ(takeEvents(), std::vector<int>{1});
    });
    // "se" and "cret" make "secret", and the backspace takes off the "t". The std::string makes
    // the comparison one of contents; two char pointers would be compared by address.
    EXPECT_EQ(field->getStringValue(), std::string("secre"));
    EXPECT_EQ(fieldLog->senders.front(), field);
    EXPECT_EQ(printed.find("secre"), std::string::npos) << printed;

    // All four at once come in their order; without a listener they are
    // cleared all the same.
    field->setDeleteBackward(true);
    field->setInsertText(true);
    field->setDetachWithIME(true);
    field->setAttachWithIME(true);
    frame();
    // The flags were raised in the reverse order, delete first and attach last, so this shows that
    // the sending order is fixed and does not follow the order of raising.
    EXPECT_EQ(takeEvents(), (std::vector<int>{0, 1, 2, 3}));
    field->addEventListenerTextField(nullptr, nullptr);
    field->setInsertText(true);
    frame();
    EXPECT_FALSE(field->getInsertText());
    EXPECT_TRUE(takeEvents().empty());
}

// In plain mode setText changes the text without an event; in password mode it also raises the
// insertion flag, which the next frame sends as event 2. Switching the mode redraws the text but
// raises nothing.
TEST_F(TextFieldWidgetTest, SetTextRaisesAnInsertionOnlyInPasswordModeAndKeepsToTheLimit) {
    TextField* field = runningField();
    field->setText("plain");
    frame();
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(shown(field), "plain");

    field->setPasswordEnabled(true);
    EXPECT_EQ(shown(field), "*****") << "masked at once, not at the next change";
    frame();
    EXPECT_TRUE(takeEvents().empty()) << "turning the mask on is no insertion";
    field->setText("hidden");
    EXPECT_EQ(shown(field), "******");
    EXPECT_STREQ(field->getStringValue(), "hidden");
    frame();
    EXPECT_EQ(takeEvents(), std::vector<int>{2});

    // Back to plain mode, so that the steps on the limit are read without a mask or insertion
    // events.
    field->setPasswordEnabled(false);
    field->setText("abcde");
    field->setMaxLengthEnabled(true);
    EXPECT_STREQ(field->getStringValue(), "abcde") << "enabling alone does not cut";
    // Setting the number is what cuts text already present: "abcde" becomes "abc" here, though the
    // limit was switched on a step earlier.
    field->setMaxLength(3);
    EXPECT_STREQ(field->getStringValue(), "abc");
    EXPECT_EQ(field->getMaxLength(), 3);
    // Four 2-byte characters against a limit of 3: three are kept, which is six bytes, so the cut
    // falls between characters.
    field->setText("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_STREQ(field->getStringValue(), "\xC3\xA9\xC3\xA9\xC3\xA9");
}

// The widget stores any style it is given, but the renderer accepts just a single byte from 0x21
// to 0x7E and otherwise keeps its last good one. The rows share one field, so their order matters:
// "ab", the space, 0x7F and the empty string still show "#", and the last two rows still show "~".
// "!" and "~" are the two ends of the range.
TEST_F(TextFieldWidgetTest, TheRendererTakesOnlyOnePrintableAsciiCharacterAsItsStyle) {
    TextField* field = runningField();
    field->setPasswordEnabled(true);
    field->setText("abc");
    struct Case {
        const char* style;
        const char* mask;
    } cases[] = {{"#", "###"}, {"ab", "###"}, {" ", "###"},        {"\x7F", "###"}, {"", "###"},
                 {"!", "!!!"}, {"~", "~~~"},  {"\xC3\xA9", "~~~"}, {"\x80", "~~~"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        field->setPasswordStyleText(c.style);
        EXPECT_STREQ(field->getPasswordStyleText(), c.style) << "stored as given";
        EXPECT_EQ(shown(field), c.mask);
    }
    EXPECT_STREQ(field->getStringValue(), "abc");
}

// The area is centred on the field's origin, so 100 x 40 reaches from -50 to 50 and from -20 to
// 20. A point on the border, such as (50, 20), is in; (50.1, 0) is out. While the area is on, it
// decides the hit in place of the widget's own size.
TEST_F(TextFieldWidgetTest, TheTouchAreaIncludesItsBordersAndReplacesTheWidgetsTest) {
    TextField* field = runningField();
    field->setTouchSize(CCSize(100, 40));
    EXPECT_TRUE(field->getTouchSize().equals(CCSize(100, 40)));
    struct Case {
        float x, y;
        bool in;
    } cases[] = {{50, 20, true},    {50.1f, 0, false},  {-50, -20, true},
                 {0, 20.1f, false}, {-50.1f, 0, false}, {0, 0, true}};
    field->setTouchAreaEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(field->hitTest(field->convertToWorldSpace(CCPoint(c.x, c.y))), c.in);
    }
    // A touch outside the widget's own size but inside the area takes the keyboard.
    CCPoint farIn = field->convertToWorldSpace(CCPoint(49, 19));
    // The same point is tried with the area off and on, which shows that the touch below is taken
    // because of the area and not because of the text's size.
    field->setTouchAreaEnabled(false);
    EXPECT_FALSE(field->hitTest(farIn)) << "outside the placeholder's own size";
    field->setTouchAreaEnabled(true);
    captureStdout([&] {
        touch(0, farIn.x, farIn.y);
        touch(2, farIn.x, farIn.y);
    });
    EXPECT_TRUE(keyboardOpen());
}

TEST_F(TextFieldWidgetTest, AClickOnTheViewBesideTheTouchAreaLetsTheFieldGo) {
    TextField* field = runningField();
    field->setTouchSize(CCSize(100, 40));
    field->setTouchAreaEnabled(true);
    // A finger down and up on the view at a point of the field's space.
    auto clickAt = [&](float x, float y) {
        const CCPoint at = field->convertToWorldSpace(CCPoint(x, y));
        const CCRect& port = view->getViewPortRect();
        SDL_Event down{};
        down.type = SDL_FINGERDOWN;
        // Down and up carry the same touch and finger ids, so the view sees one finger and not
        // two.
        down.tfinger.touchId = 1;
        down.tfinger.fingerId = 1;
        down.tfinger.x = (at.x * view->getScaleX() + port.origin.x) / view->getFrameSize().width;
        // SDL measures y from the top of the window and the world measures it from the bottom,
        // hence the subtraction from the height.
        down.tfinger.y = ((win.height - at.y) * view->getScaleY() + port.origin.y) / view->getFrameSize().height;
        SDL_Event up = down;
        up.type = SDL_FINGERUP;
        captureStdout([&] {
            view->handleEvent(down);
            view->handleEvent(up);
        });
    };
    captureStdout([&] { field->attachWithIME(); });
    ASSERT_TRUE(keyboardOpen());
    frame();
    // Takes the attach event out of the log, so the lists checked below hold only what the clicks
    // cause.
    EXPECT_EQ(takeEvents(), (std::vector<int>{0}));
    // In the area, beyond what the renderer draws: the field's own place.
    ASSERT_FALSE(renderer(field)->boundingBox().containsPoint(
        renderer(field)->getParent()->convertToNodeSpace(field->convertToWorldSpace(CCPoint(45, 18)))));
    clickAt(45, 18);
    EXPECT_TRUE(keyboardOpen());
    frame();
    EXPECT_TRUE(takeEvents().empty()) << "the click reached the widget, or let the field go";
    // The area ends at x = 50, so this point is 2 outside it. The field lets go by itself, and the
    // next frame reports one detach.
    clickAt(52, 0);
    EXPECT_FALSE(keyboardOpen()) << "beside the area: as didNotSelectSelf";
    frame();
    EXPECT_EQ(takeEvents(), (std::vector<int>{1}));
}

// No frame runs between attaching and letting go, so both flags are pending together and one frame
// sends 0 and then 1.
TEST_F(TextFieldWidgetTest, AttachWithIMEStartsTheViewsTextInputAndDidNotSelectSelfEndsIt) {
    TextField* field = runningField();
    EXPECT_FALSE(keyboardOpen());
    captureStdout([&] { field->attachWithIME(); });
    EXPECT_TRUE(keyboardOpen());
    EXPECT_TRUE(field->getAttachWithIME());
    captureStdout([&] { field->didNotSelectSelf(); });
    EXPECT_FALSE(keyboardOpen());
    EXPECT_TRUE(field->getDetachWithIME());
    frame();
    EXPECT_EQ(takeEvents(), (std::vector<int>{0, 1}));
}

TEST_F(TextFieldWidgetTest, ANewFieldHasItsDefaultsAndAClonePendingFlags) {
    TextField* field = runningField();
    EXPECT_STREQ(field->getPlaceHolder(), "input words here");
    EXPECT_EQ(field->getFontSize(), 20);
    EXPECT_FALSE(field->isMaxLengthEnabled());
    EXPECT_FALSE(field->isPasswordEnabled());
    EXPECT_STREQ(renderer(field)->getPasswordStyleText(), "*");
    // The widget's own style string is empty until one is set, while the renderer already masks
    // with "*"; the two values are kept apart.
    EXPECT_STREQ(field->getPasswordStyleText(), "");
    EXPECT_STREQ(field->getDescription(), "TextField");
    EXPECT_TRUE(field->getTouchSize().equals(CCSizeZero));

    field->setText("abc");
    field->setPlaceHolder("name");
    field->setFontSize(31);
    field->setMaxLengthEnabled(true);
    field->setMaxLength(8);
    field->setPasswordEnabled(true);
    field->setPasswordStyleText("#");
    // Raised by hand, because the text was set in plain mode and raised no insertion. No frame
    // runs before the clone is made, so both flags are still pending when it copies them.
    field->setInsertText(true);
    field->setDeleteBackward(true);
    auto* copy = dynamic_cast<TextField*>(field->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getStringValue(), "abc");
    EXPECT_STREQ(copy->getPlaceHolder(), "name");
    EXPECT_EQ(copy->getFontSize(), 31);
    EXPECT_STREQ(copy->getFontName(), "DejaVu Sans");
    EXPECT_EQ(copy->getMaxLength(), 8);
    EXPECT_TRUE(copy->isPasswordEnabled());
    EXPECT_STREQ(copy->getPasswordStyleText(), "#");
    // The copy's renderer must have received the text, the mode and the style: three bytes drawn
    // with "#".
    EXPECT_EQ(shown(copy), "###");
    EXPECT_TRUE(copy->getInsertText());
    EXPECT_TRUE(copy->getDeleteBackward());
    // Only flags that are pending in the source show up in the copy, and attach was never raised
    // here.
    EXPECT_FALSE(copy->getAttachWithIME());

    // The fit: following the text, or stretched to the widget's size.
    field->setPasswordEnabled(false);
    field->setText("wide");
    EXPECT_TRUE(field->getSize().equals(renderer(field)->getContentSize()));
    // From here the size is the one set by hand, and the renderer takes it over as its dimensions
    // instead of the widget following the text.
    field->ignoreContentAdaptWithSize(false);
    field->setSize(CCSize(200, 60));
    EXPECT_TRUE(renderer(field)->getDimensions().equals(CCSize(200, 60)));

    Widget* made = extension::ObjectFactory::getInstance()->createGUI("TextField");
    ASSERT_NE(dynamic_cast<TextField*>(made), nullptr);
    EXPECT_TRUE(made->isTouchEnabled());
}

// A field made with plain new has no renderer. Text therefore has nowhere to go and reads back as
// "", and attaching opens no keyboard, while the style and the flags live in the widget and still
// work.
TEST_F(TextFieldWidgetTest, AFieldMadeByNewAnswersAndDiesCleanly) {
    auto* field = new TextField();
    field->setText("abc");
    field->setMaxLength(2);
    field->setPasswordStyleText("#");
    field->attachWithIME();
    field->didNotSelectSelf();
    field->setInsertText(true);
    // Called directly, as this field is in no scene whose frames would update it; the pending flag
    // is cleared even with no listener.
    field->update(0);
    EXPECT_STREQ(field->getStringValue(), "");
    EXPECT_STREQ(field->getPasswordStyleText(), "#");
    EXPECT_FALSE(field->getInsertText());
    EXPECT_EQ(field->getVirtualRenderer(), nullptr);
    EXPECT_FALSE(keyboardOpen());
    // Gives back the one reference that new created; the field was never added to a parent that
    // could hold another.
    field->release();
}

} // namespace
} // namespace engine::test
