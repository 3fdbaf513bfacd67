// The ccs basic widgets from script: the loaders that take an optional
// texture type (every argument converted before a failure is told, the type
// last; the smaller count passes type 0), each row's message with the
// number of lines it logs, create and createInstance giving objects of the
// widget's own class, and widgets made by new that answer, live through a
// frame and a shrinking collection, and die cleanly.
#include "StudioScriptSupport.h"

#include <vector>

namespace engine::test {
namespace {

// A loader with its script receiver, name and the count of its names.
struct WidgetLoader {
    // The name of a global that the fixture's script declares, such as b for the button.
    const char* receiver;
    const char* name;
    // The number of image names is also the smaller argument count the loader accepts; the larger
    // is one more, for the texture type.
    int names;
};

// The fixture's script makes one widget of each class under a short global name, and the loader
// tables refer to those names as receivers. The helpers below check a statement's message together
// with how much it logs, so that a count failure (silent) and a conversion failure (logged) cannot
// be confused.
class StudioWidgetScriptTest : public StudioScriptFixture {
protected:
    StudioWidgetScriptTest()
        : StudioScriptFixture(
              "var b = ccs.Button.create(); var iv = ccs.ImageView.create(); var cb = ccs.CheckBox.create();"
              "var lb = ccs.LoadingBar.create(); var sl = ccs.Slider.create();") {}
    // The lines of a log that are not the image loader's (the names loaded
    // here name no file: the failure line and its reason).
    static int bindingLines(const std::string& log) {
        // The log is cut at each newline. A final newline adds no empty line, so "a\nb\n" and
        // "a\nb" both count as 2.
        int count = 0;
        size_t start = 0;
        while (start < log.size()) {
            size_t end = log.find('\n', start);
            std::string line = log.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // A line is skipped if it contains one of these three texts. If the image loader's
            // wording changes, its lines would be counted as binding lines and the loaders that
            // should log 0 would fail.
            if (line.find("Get data from file(") == std::string::npos &&
                line.find("CCIMAGE FAILED") == std::string::npos && line.find(": image ") == std::string::npos) {
                ++count;
            }
            // Without a closing newline the rest of the log was the last line, so start moves to
            // the end and the loop stops.
            start = end == std::string::npos ? log.size() : end + 1;
        }
        return count;
    }
    // The statement's message and the number of lines it logs: two for a
    // failure on the binding error path, none for a count failure.
    void expectLoggedLines(const std::string& statement, const std::string& message, int lines) {
        std::string got;
        // The statement runs once, inside the capture, so the message and the log belong to the
        // same call.
        std::string log = captureStdout([&] { got = outcome(statement); });
        EXPECT_EQ(got, message) << statement;
        EXPECT_EQ(bindingLines(log), lines) << statement << "\n" << log;
        // An exception left pending on the context would carry over into the next script that the
        // test runs.
        EXPECT_FALSE(JS_IsExceptionPending(cx));
    }
    // Every loader: the smaller count and the larger one succeed, an explicit
    // undefined type fails on the error path, other counts name the smaller.
    void expectTwoCountLoaders(const std::vector<WidgetLoader>& loaders) {
        for (const WidgetLoader& l : loaders) {
            SCOPED_TRACE(l.name);
            // Builds the list of arguments. For three names it is 'none0.png', 'none1.png',
            // 'none2.png'.
            std::string names;
            for (int i = 0; i < l.names; ++i) {
                names += (i ? ", " : "") + std::string("'none") + std::to_string(i) + ".png'";
            }
            const std::string call = std::string(l.receiver) + "." + l.name;
            // The message names the smaller count although one argument more is accepted as well.
            const std::string expects = ", was expecting " + std::to_string(l.names);
            expectLoggedLines(call + "(" + names + ")", "ok", 0);
            expectLoggedLines(call + "(" + names + ", 0)", "ok", 0);
            expectLoggedLines(call + "(" + names + ", 1)", "ok", 0);
            // Type 7 passes like 0 and 1: the binding converts the number but does not check its
            // range.
            expectLoggedLines(call + "(" + names + ", 7)", "ok", 0);
            // An explicit undefined still counts as an argument. The call is matched to the larger
            // count and then fails on converting the type, rather than falling back to type 0. NaN
            // fails in the same way.
            expectLoggedLines(call + "(" + names + ", undefined)", "Error processing arguments", 2);
            expectLoggedLines(call + "(" + names + ", NaN)", "Error processing arguments", 2);
            // A name that is no string fails even when the type is fine.
            expectLoggedLines(call + "(" + std::string(l.names > 1 ? "'a', " : "") + "{}" +
                                  std::string(l.names > 2 ? ", 'c'" : "") +
                                  std::string(l.names > 3 ? ", 'd', 'e'" : "") + ", 0)",
                              "Error processing arguments", 2);
            expectLoggedLines(call + "()", "wrong number of arguments: 0" + expects, 0);
            // Two arguments beyond the names is the first count above the accepted pair. For
            // loadTextures on the button that is 5, told as "wrong number of arguments: 5, was
            // expecting 3".
            expectLoggedLines(call + "(" + names + ", 0, 0)",
                              "wrong number of arguments: " + std::to_string(l.names + 2) + expects, 0);
            std::string message;
            // The arguments are valid, so only the receiver can be at fault. The capture just
            // keeps the log out of the test output; its lines are not counted here.
            captureStdout([&] { message = outcome(call + ".call({}, " + names + ")"); });
            EXPECT_EQ(message, "Invalid Native Object");
        }
    }
};

TEST_F(StudioWidgetScriptTest, TheButtonAndImageViewLoadersTakeAnOptionalTextureType) {
    expectTwoCountLoaders({{"b", "loadTextureNormal", 1},
                           {"b", "loadTexturePressed", 1},
                           {"b", "loadTextureDisabled", 1},
                           {"b", "loadTextures", 3},
                           {"iv", "loadTexture", 1}});
}

TEST_F(StudioWidgetScriptTest, ButtonAndImageViewRowsRaiseTheirMessages) {
    const char* epa = "Error processing arguments";
    // Two of these cases call a getter on the other widget: iv and b both have natives, yet each
    // must be refused because its class is not the one that the getter belongs to.
    const MessageCase cases[] = {
        {"b.setCapInsets(5)", epa, "js_engine_studio_Button_setCapInsets"},
        {"b.setTitleColor(5)", epa, "js_engine_studio_Button_setTitleColor"},
        {"b.setTitleText({})", epa, "js_engine_studio_Button_setTitleText"},
        {"b.setTitleText()", "wrong number of arguments: 0, was expecting 1", nullptr},
        {"b.getTitleText(1)", "wrong number of arguments: 1, was expecting 0", nullptr},
        {"b.getTitleFontName.call(iv)", "Invalid Native Object", "js_engine_studio_Button_getTitleFontName"},
        {"ccs.Button.create(1)", "wrong number of arguments", nullptr},
        {"ccs.Button.createInstance(1)", "wrong number of arguments", nullptr},
        {"new ccs.Button(1)", "wrong number of arguments: 1, was expecting 0", nullptr},
        {"iv.setTextureRect(5)", epa, "js_engine_studio_ImageView_setTextureRect"},
        {"iv.setCapInsets()", "wrong number of arguments: 0, was expecting 1", nullptr},
        {"ccs.ImageView.create(1)", "wrong number of arguments", nullptr},
        {"iv.getCapInsets.call(b)", "Invalid Native Object", "js_engine_studio_ImageView_getCapInsets"},
    };
    for (const MessageCase& c : cases) {
        expectMessage(c);
    }
}

TEST_F(StudioWidgetScriptTest, ButtonAndImageViewResultsFollowTheirKinds) {
    check("b.getTitleText() === null");
    // The title takes a number as text, '12'. The font size 'abc' is not refused: it becomes NaN
    // and is stored.
    run("b.setTitleText(12); b.setTitleFontSize('abc'); b.setTitleColor({r: 255, g: 0, b: 0});");
    check("b.getTitleText() === '12'");
    check("isNaN(b.getTitleFontSize())");
    check("b.getTitleColor().r === 255 && b.getTitleColor().g === 0 && b.getTitleColor().b === 0");
    check("b.getTitleFontName() === 'Helvetica'");
    // The rectangle has no width or height, and the missing fields become NaN instead of an error.
    // The one setter reaches the normal, pressed and disabled renderers, which is why the next
    // checks read a different field from each.
    run("b.setCapInsets({x: 1, y: 2});");
    check("b.getCapInsetNormalRenderer().x === 1 && isNaN(b.getCapInsetPressedRenderer().width)");
    check("isNaN(b.getCapInsetDisabledRenderer().height)");
    // The setter for one renderer leaves the others alone: pressed gets width 5 while normal keeps
    // the y of 2 set before.
    run("b.setCapInsetsPressedRenderer({x: 3, y: 4, width: 5, height: 6});");
    check("b.getCapInsetPressedRenderer().width === 5 && b.getCapInsetNormalRenderer().y === 2");
    check("b.getDescription() === 'Button' && b.isScale9Enabled() === false");
    // The flag takes any truthy value, here 1. Once it is on, the widget must also report that it
    // no longer ignores a size set by hand.
    run("b.setScale9Enabled(1);");
    check("b.isScale9Enabled() === true && b.isIgnoreContentAdaptWithSize() === false");
    // The virtual renderer is the normal image in the normal look.
    check("b.getVirtualRenderer() instanceof cc.Node");
    // No texture has been loaded yet, so both content sizes are zero.
    check("b.getContentSize().width === 0 && iv.getContentSize().height === 0");
    // Each call returns a new rectangle. Writing 99 into r1 changes only that copy, and the next
    // read still gives 0.
    run("var r1 = iv.getCapInsets(); r1.x = 99; var r2 = iv.getCapInsets();");
    check("r1 !== r2 && r2.x === 0");
    // A button accepts touches from creation, while an image view has to be enabled first.
    check("iv.isTouchEnabled() === false && b.isTouchEnabled() === true");
    check("Object.getPrototypeOf(ccs.Button.prototype) === ccs.Widget.prototype");
    check("Object.getPrototypeOf(ccs.ImageView.prototype) === ccs.Widget.prototype");
    check("Object.keys(ccs.Button.prototype).length === 27 && Object.keys(ccs.ImageView.prototype).length === 11");
}

TEST_F(StudioWidgetScriptTest, TheCheckBoxLoadersTakeAnOptionalTextureType) {
    // The loader with five names accepts 5 or 6 arguments, so it fails at 7.
    expectTwoCountLoaders({{"cb", "loadTextureBackGround", 1},
                           {"cb", "loadTextureBackGroundSelected", 1},
                           {"cb", "loadTextureFrontCross", 1},
                           {"cb", "loadTextureBackGroundDisabled", 1},
                           {"cb", "loadTextureFrontCrossDisabled", 1},
                           {"cb", "loadTextures", 5}});
}

TEST_F(StudioWidgetScriptTest, CheckBoxRowsAndItsListenerRegistration) {
    const MessageCase cases[] = {
        {"cb.setSelectedState()", "wrong number of arguments: 0, was expecting 1", nullptr},
        {"cb.getSelectedState.call(b)", "Invalid Native Object", "js_engine_studio_CheckBox_getSelectedState"},
        {"cb.addEventListenerCheckBox(function () {})", "Invalid number of arguments", nullptr},
        {"cb.addEventListenerCheckBox.call(b, function () {}, null)", "Invalid Native Object",
         "js_engine_CheckBox_addEventListener"},
        {"ccs.CheckBox.createInstance(1)", "wrong number of arguments", nullptr},
    };
    for (const MessageCase& c : cases) {
        expectMessage(c);
    }
    // The truth of any value.
    const std::pair<const char*, bool> truths[] = {{"''", false}, {"{}", true}, {"0", false}, {"'x'", true}};
    // The state follows script truthiness, so '' and 0 clear it while an empty object sets it.
    // Each turn overwrites the state left by the one before.
    for (const auto& [value, selected] : truths) {
        run(std::string("cb.setSelectedState(") + value + ");");
        EXPECT_EQ(evalBool("cb.getSelectedState()"), selected) << value;
    }
    check("cb.getDescription() === 'CheckBox' && cb.isTouchEnabled()");
    check("Object.keys(ccs.CheckBox.prototype).length === 12");
    check("!ccs.CheckBox.prototype.hasOwnProperty('ignoreContentAdaptWithSize')");
    // The property is read-only, so plain assignment from script cannot replace the listener
    // registration.
    check("Object.getOwnPropertyDescriptor(ccs.CheckBox.prototype, 'addEventListenerCheckBox').writable === false");
}

TEST_F(StudioWidgetScriptTest, TheLoadingBarAndSliderLoadersTakeAnOptionalTextureType) {
    expectTwoCountLoaders({{"lb", "loadTexture", 1},
                           {"sl", "loadBarTexture", 1},
                           {"sl", "loadProgressBarTexture", 1},
                           {"sl", "loadSlidBallTextureNormal", 1},
                           {"sl", "loadSlidBallTexturePressed", 1},
                           {"sl", "loadSlidBallTextureDisabled", 1},
                           {"sl", "loadSlidBallTextures", 3}});
}

TEST_F(StudioWidgetScriptTest, PercentsPassUnchangedAndTheWidgetsBoundThem) {
    // Rebderer is how the script name is really spelled, so callers and the expected log name must
    // repeat it.
    const MessageCase cases[] = {
        {"sl.setPercent(undefined)", "Error processing arguments", "js_engine_studio_Slider_setPercent"},
        {"lb.setPercent(undefined)", "Error processing arguments", "js_engine_studio_LoadingBar_setPercent"},
        {"lb.setDirection('x')", "Error processing arguments", "js_engine_studio_LoadingBar_setDirection"},
        {"sl.setCapInsetProgressBarRebderer(5)", "Error processing arguments",
         "js_engine_studio_Slider_setCapInsetProgressBarRebderer"},
        {"sl.addEventListenerSlider(1, 2, 3)", "Invalid number of arguments", nullptr},
        {"sl.addEventListenerSlider.call(lb, function () {}, null)", "Invalid Native Object",
         "js_engine_Slider_addEventListener"},
        {"ccs.Slider.create(1)", "wrong number of arguments", nullptr},
        {"new ccs.LoadingBar(1)", "wrong number of arguments: 1, was expecting 0", nullptr},
    };
    for (const MessageCase& c : cases) {
        expectMessage(c);
    }
    // The slider clamps; the loading bar ignores, and waits for a length.
    run("sl.ignoreContentAdaptWithSize(false); sl.setSize({width: 200, height: 10});");
    // Out of range values are pulled to the ends, 150 to 100 and -5 to 0. A fraction is cut, not
    // rounded up, so 33.9 gives 33, and the string '40' is converted.
    const std::pair<const char*, int> slider[] = {{"150", 100}, {"-5", 0}, {"33.9", 33}, {"'40'", 40}};
    for (const auto& [value, percent] : slider) {
        run(std::string("sl.setPercent(") + value + ");");
        EXPECT_EQ(evalNumber("sl.getPercent()"), percent) << value;
    }
    check("lb.getPercent() === 100");
    // The bar starts at 100 and has no length yet, so 30 is dropped without an error.
    run("lb.setPercent(30);");
    check("lb.getPercent() === 100");
    // With a length of 100 the bar takes 30. The values 150 and -5 are then ignored rather than
    // clamped, so 30 remains; clamping would have ended at 0.
    run("lb.ignoreContentAdaptWithSize(false); lb.setSize({width: 100, height: 10});"
        "lb.setPercent(30); lb.setPercent(150); lb.setPercent(-5);");
    check("lb.getPercent() === 30");
    run("lb.setDirection(1);");
    check("lb.getDirection() === 1 && lb.getDescription() === 'LoadingBar'");
    // The loading bar stores a direction without checking its range, so 7 reads back unchanged.
    run("lb.setDirection(7);");
    check("lb.getDirection() === 7");
    run("var p1 = sl.getCapInsetProgressBarRebderer(); p1.x = 5;");
    check("sl.getCapInsetProgressBarRebderer() !== p1 && sl.getCapInsetProgressBarRebderer().x === 0");
    // The order matters: setCapInsets writes to both the bar and the progress bar, then the second
    // call changes the bar alone. Hence 3 for the bar and 1 for the progress bar; the other way
    // round both would be 1.
    run("sl.setCapInsets({x: 1, y: 1, width: 2, height: 2}); sl.setCapInsetsBarRenderer({x: 3, y: 3, width: 4, "
        "height: 4});");
    check("sl.getCapInsetBarRenderer().x === 3 && sl.getCapInsetProgressBarRebderer().x === 1");
    check("sl.isTouchEnabled() && !lb.isTouchEnabled()");
    check("Object.keys(ccs.LoadingBar.prototype).length === 14 && Object.keys(ccs.Slider.prototype).length === 20");
}

TEST_F(StudioWidgetScriptTest, CreateAndCreateInstanceGiveTheWidgetsOwnClass) {
    const char* classes[] = {"Button", "ImageView", "CheckBox", "LoadingBar", "Slider"};
    for (const char* name : classes) {
        const std::string c = std::string("ccs.") + name;
        EXPECT_TRUE(evalBool((c + ".create() instanceof " + c).c_str())) << name;
        EXPECT_TRUE(evalBool((c + ".createInstance() instanceof " + c).c_str())) << name;
        // The description equals the class name, so the table's name serves as the expected text
        // too. It pins the exact class, where instanceof alone would also accept a derived one.
        EXPECT_EQ(evalString((c + ".createInstance().getDescription()").c_str()), name);
        EXPECT_EQ(evalString(("new " + c + "().getDescription()").c_str()), name);
    }
    // A button made natively (a clone's child) comes back as a ccs.Button.
    run("var model = ccs.Widget.create(); var kid = ccs.Button.create(); kid.setName('kid');"
        "model.addChild(kid); var copy = model.clone();");
    check("copy.getChildByName('kid') instanceof ccs.Button");
    // The clone's button is a separate object from kid, and repeated lookups return the same
    // wrapper.
    check("copy.getChildByName('kid') !== kid && copy.getChildByName('kid') === copy.getChildByName('kid')");
}

TEST_F(StudioWidgetScriptTest, WidgetsMadeByNewLiveThroughAFrameAndDieCleanly) {
    // Each, with a call that uses its renderers on the native never initialised.
    const std::pair<const char*, const char*> made[] = {
        {"Button", "loadTextures('a.png', 'b.png', 'c.png'); x.setScale9Enabled(true); x.getTitleText() === null"},
        {"ImageView", "loadTexture('a.png'); x.setScale9Enabled(true); x.isScale9Enabled()"},
        {"CheckBox", "loadTextures('a', 'b', 'c', 'd', 'e'); x.getSelectedState()"},
        {"LoadingBar", "loadTexture('a.png'); x.setScale9Enabled(true); x.getPercent() === 100"},
        {"Slider",
         "loadSlidBallTextures('a', 'b', 'c'); x.setScale9Enabled(true); x.setPercent(50); x.getPercent() === 50"},
    };
    run("var kept = [];");
    for (const auto& [name, use] : made) {
        // Two holds are needed: retain() keeps the native alive past the frame, and the kept array
        // keeps the script object reachable during collection.
        run(std::string("var x = new ccs.") + name + "(); x.retain(); kept.push(x);");
        EXPECT_TRUE(evalBool((std::string("x.") + use).c_str())) << name;
        // This second widget is held by nothing. It uses its renderer once and is then left to die
        // during the frame and collection below.
        run(std::string("new ccs.") + name + "().setFlipX(true);");
    }
    frame();
    moveEverything();
    // The objects must still reach their natives after the collection has moved them. The joined
    // names follow the order of the table because kept was filled in that order.
    check("kept.map(function (w) { return w.getDescription(); }).join() === "
          "'Button,ImageView,CheckBox,LoadingBar,Slider'");
    check("kept[0].isScale9Enabled() && kept[1].isScale9Enabled()");
    // This gives back the retain() from the loop. The script objects stay in kept, so after the
    // next frame they outlive their natives.
    run("kept.forEach(function (w) { w.release(); });");
    frame();
    moveEverything();
    std::string message;
    captureStdout([&] { message = outcome("kept[0].getTitleText()"); });
    // A script object whose native is gone must raise an error on use instead of reaching freed
    // memory.
    EXPECT_EQ(message, "Invalid Native Object");
}

} // namespace
} // namespace engine::test
