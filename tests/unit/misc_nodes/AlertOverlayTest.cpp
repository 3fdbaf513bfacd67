// The platform alert over a running scene: what an open alert shows, the
// ways it closes (click, tap, Return) while nothing under it reaches the
// scene, queued alerts in order, null texts, a message too long for the
// screen and one of too many lines, headless views that keep the log line alone, and an alert over the
// overlay beneath it (a movie's).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "AlertTestSupport.h"
#include "platform/CCCommon.h"
#include "touch_dispatcher/ModalOverlay.h"

using namespace engine;
using namespace engine::test;

namespace {

using AlertOverlayRenderTest = AlertRenderTest;

// Edges count as inside, so a rectangle equal to the outer one passes, and so does a part of zero
// height lying on the panel's border.
bool inside(const CCRect& inner, const CCRect& outer) {
    return inner.getMinX() >= outer.getMinX() && inner.getMaxX() <= outer.getMaxX() &&
           inner.getMinY() >= outer.getMinY() && inner.getMaxY() <= outer.getMaxY();
}

TEST_F(AlertOverlayRenderTest, AnOpenAlertShowsItsTitleMessageAndButtonOverTheDimmedScene) {
    // Captures what the call prints, to be matched whole: the title comes before the message, and
    // a line break ends the entry.
    const std::string out = captureStdout([] {
        CCMessageBox("The connection to the game server was lost. Check the network and try again.", "Network");
    });
    EXPECT_EQ(out, "Engine: message box: Network: The connection to the game server was lost. Check the network "
                   "and try again.\n");
    // The box is only queued by the call and opens when the director draws, so shown() and
    // layout() are read after a frame.
    frameAndRead();
    // Stops the test here on null, because the next line dereferences the shown alert.
    ASSERT_NE(overlay().shown(), nullptr);
    EXPECT_EQ(overlay().shown()->button, "OK");
    const AlertOverlay::Layout& layout = overlay().layout();
    const CCRect screen(0, 0, kWidth, kHeight);
    EXPECT_TRUE(inside(layout.panel, screen));
    for (const CCRect* part : {&layout.title, &layout.message, &layout.button}) {
        EXPECT_TRUE(inside(*part, layout.panel));
    }
    // Y grows upwards, so "above" means that the upper part's lowest edge is greater than the
    // lower part's highest edge.
    EXPECT_GT(layout.title.getMinY(), layout.message.getMaxY()) << "the title stands above the message";
    EXPECT_GT(layout.message.getMinY(), layout.button.getMaxY()) << "the message stands above the button";
    // The message is longer than the panel is wide: it wraps onto lines.
    EXPECT_GE(layout.message.size.height, 2 * 13);

    EXPECT_TRUE(pixelNear(at(4, 4), kDimmedScene, 3)) << "the scene shows dimmed around the panel";
    EXPECT_TRUE(pixelNear(at(kWidth - 4, kHeight - 4), kDimmedScene, 3));
    // Three pixels in from the panel's top left corner, clear of the texts, so the panel's own
    // colour is read.
    EXPECT_TRUE(pixelNear(at(layout.panel.getMinX() + 3, layout.panel.getMaxY() - 3), kPanel, 2));
    // Each text is looked for by colour inside its own layout box: dark for title and message,
    // blue for the button's label. The bounds compared further down mean something only once any()
    // holds.
    const Ink title = inkIn(layout.title, dark);
    const Ink message = inkIn(layout.message, dark);
    const Ink button = inkIn(layout.button, buttonBlue);
    ASSERT_TRUE(title.any());
    ASSERT_TRUE(message.any());
    ASSERT_TRUE(button.any()) << "the button's label";
    // Centred texts: the title's ink about the panel's middle, the wrapped
    // message nearly as wide as its box.
    const float middle = layout.panel.origin.x + layout.panel.size.width / 2;
    EXPECT_NEAR(title.centreX(), middle, 3);
    EXPECT_NEAR(button.centreX(), middle, 3);
    EXPECT_NEAR(button.centreY(), layout.button.origin.y + layout.button.size.height / 2, 4);
    EXPECT_GT(message.maxX - message.minX, layout.message.size.width * 0.7);
    EXPECT_GT(message.maxY - message.minY, 20) << "more than one line of ink";
    EXPECT_FALSE(inkIn(layout.button, dark).any()) << "nothing but the label on the button";
}

// Runs the same round once per way of closing: open an alert, show that input around it does
// nothing, close it, then show that the scene is drawn and touched normally again.
TEST_F(AlertOverlayRenderTest, AClickTapOrReturnClosesItAndOnlyThenTouchesReachTheScene) {
    struct Way {
        const char* name;
        std::function<void(const CCRect&)> close;
    };
    // Each way gets the button's rectangle of the alert now open. The tap lands 30 pixels right of
    // the centre, so a hit off the middle of the button has to count too; Return ignores the
    // rectangle.
    const Way ways[] = {
        {"click", [this](const CCRect& button) { click(centre(button).x, centre(button).y); }},
        {"tap", [this](const CCRect& button) { tap(centre(button).x + 30, centre(button).y); }},
        {"Return", [this](const CCRect&) { pressReturn(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        captureStdout([] { CCMessageBox("Saved.", "Game"); });
        frameAndRead();
        ASSERT_TRUE(overlay().isOpen());
        // A copy, not a reference: the rectangle is used again after the alert has closed.
        const CCRect button = overlay().layout().button;
        // Touches beside the panel and on the panel above the button reach
        // nothing; a press on the button released off it does not answer.
        click(10, 10);
        tap(centre(overlay().layout().panel).x, overlay().layout().panel.getMaxY() - 5);
        mouse(true, centre(button).x, centre(button).y);
        mouseMove(centre(button).x, button.getMaxY() + 40);
        mouse(false, centre(button).x, button.getMaxY() + 40);
        frameAndRead();
        EXPECT_TRUE(overlay().isOpen());
        // The streamed events[0] is evaluated only when the check fails, that is when the list has
        // an element, so an empty list is never indexed.
        EXPECT_TRUE(sceneTouches->events.empty()) << sceneTouches->events[0];

        way.close(button);
        // Closing takes effect with the input itself; the frame after it is needed only to repaint
        // the pixels.
        EXPECT_FALSE(overlay().isOpen());
        frameAndRead();
        EXPECT_TRUE(pixelNear(at(4, 4), kScene, 2)) << "the backdrop went with the alert";
        EXPECT_TRUE(pixelNear(at(centre(button).x, centre(button).y), kScene, 2));
        EXPECT_TRUE(sceneTouches->events.empty());
        click(100, 200);
        EXPECT_EQ(sceneTouches->events, (std::vector<std::string>{"began 100,200", "ended 100,200"}));
        // The next round expects an empty list at its start, so this round's two events are
        // removed.
        sceneTouches->events.clear();
    }
}

// An open overlay of the lower layer, recording what reaches it.
class LowerOverlayLog final : public ModalOverlay {
public:
    // Open from the start, so it competes for input as soon as it is put in a layer; the test
    // clears the flag to let touches through to the scene.
    bool open = true;
    std::vector<std::string> events;
    bool isOpen() const override { return open; }
    void confirmKey() override { events.push_back("Return"); }
    void visit() override {}
    void clear() override { open = false; }
    void touchesBegan(CCSet*, CCEvent*) override { events.push_back("began"); }
    void touchesMoved(CCSet*, CCEvent*) override { events.push_back("moved"); }
    void touchesEnded(CCSet*, CCEvent*) override { events.push_back("ended"); }
    void touchesCancelled(CCSet*, CCEvent*) override { events.push_back("cancelled"); }
};

TEST_F(AlertOverlayRenderTest, AnAlertOverAnOpenOverlayTakesTheInputAndOnlyThenTheOverlayBeneathDoes) {
    LowerOverlayLog lower;
    // Kept so that the layer gets its earlier overlay back at the end of the test.
    ModalOverlay* before = ModalOverlay::at(ModalOverlay::kFullViewLayer);
    ModalOverlay::setAt(ModalOverlay::kFullViewLayer, &lower);
    captureStdout([] { CCMessageBox("Saved.", "Game"); });
    frameAndRead();
    ASSERT_TRUE(overlay().isOpen());
    // Both overlays are open here, so the answer depends on the layer alone: the alert's ranks
    // above the full view's.
    EXPECT_EQ(ModalOverlay::topOpen(), &overlay());
    // A touch the overlay beneath has down stays its own.
    ModalOverlay::setAt(ModalOverlay::kAlertLayer, nullptr);
    // With the alert layer empty, the press goes to the lower overlay. The alert is back before
    // the release, which still has to follow the press: the receiver is settled when the touch
    // begins, not looked up for each event.
    mouse(true, 20, 20);
    ModalOverlay::setAt(ModalOverlay::kAlertLayer, &overlay());
    mouse(false, 20, 20);
    EXPECT_EQ(lower.events, (std::vector<std::string>{"began", "ended"}));
    lower.events.clear();
    click(10, 10);
    EXPECT_TRUE(lower.events.empty()) << lower.events[0];
    pressReturn();
    EXPECT_FALSE(overlay().isOpen()) << "Return is the alert's answer";
    EXPECT_TRUE(lower.events.empty()) << lower.events[0];

    // The same click and key that the alert kept to itself now reach the lower overlay, with no
    // frame drawn in between.
    click(100, 200);
    pressReturn();
    EXPECT_EQ(lower.events, (std::vector<std::string>{"began", "ended", "Return"}));
    EXPECT_TRUE(sceneTouches->events.empty()) << sceneTouches->events[0];
    // Once the lower overlay reports itself closed, no overlay is open and the same click arrives
    // at the scene.
    lower.open = false;
    click(100, 200);
    EXPECT_EQ(sceneTouches->events, (std::vector<std::string>{"began 100,200", "ended 100,200"}));
    ModalOverlay::setAt(ModalOverlay::kFullViewLayer, before);
}

TEST_F(AlertOverlayRenderTest, ASceneTouchDownWhenAnAlertOpensEndsCancelled) {
    // The press comes before the alert, so it belongs to the scene. The scene then hears one
    // cancel in place of the later move and release, and that release must not answer the alert
    // either.
    mouse(true, 50, 60);
    captureStdout([] { CCMessageBox("Level up!", "Hero"); });
    frameAndRead();
    ASSERT_TRUE(overlay().isOpen());
    mouseMove(55, 60);
    mouse(false, 55, 60);
    EXPECT_EQ(sceneTouches->events, (std::vector<std::string>{"began 50,60", "cancelled"}));
    EXPECT_TRUE(overlay().isOpen()) << "the scene's touch is not the alert's";
}

TEST_F(AlertOverlayRenderTest, AlertsShowOneAtATimeInTheOrderAsked) {
    captureStdout([] {
        CCMessageBox("first message", "First");
        // From another thread, as a worker's report would come.
        std::thread([] { CCMessageBox("second message", "Second", "Fine"); }).join();
        // The worker thread has been joined by now, so the second alert is already queued and the
        // order of the three is fixed.
        CCMessageBox("third message", "Third");
    });
    EXPECT_FALSE(overlay().isOpen()) << "shown when the director draws";
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        frameAndRead();
        ASSERT_NE(overlay().shown(), nullptr) << i;
        seen.push_back(overlay().shown()->title + "/" + overlay().shown()->message + "/" + overlay().shown()->button);
        // The shown alert is not counted as queued: 2 wait behind the first, 1 behind the second,
        // 0 behind the third.
        EXPECT_EQ(overlay().queued(), static_cast<size_t>(2 - i));
        frameAndRead(); // a frame more changes nothing
        // The text up to the first slash is the title, so "First/first message/OK" gives "First".
        EXPECT_EQ(overlay().shown()->title, seen.back().substr(0, seen.back().find('/')));
        click(centre(overlay().layout().button).x, centre(overlay().layout().button).y);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"First/first message/OK", "Second/second message/Fine",
                                              "Third/third message/OK"}));
    frameAndRead();
    EXPECT_FALSE(overlay().isOpen());
    EXPECT_TRUE(pixelNear(at(kWidth / 2, kHeight / 2), kScene, 2));
}

TEST_F(AlertOverlayRenderTest, ANullTitleAndMessageShowAnEmptyPanelWithItsButton) {
    const std::string out = captureStdout([] { CCMessageBox(nullptr, nullptr); });
    // Both nulls are logged as empty texts, which leaves only the two separators.
    EXPECT_EQ(out, "Engine: message box: : \n");
    frameAndRead();
    ASSERT_NE(overlay().shown(), nullptr);
    EXPECT_EQ(overlay().shown()->title, "");
    EXPECT_EQ(overlay().shown()->message, "");
    const AlertOverlay::Layout& layout = overlay().layout();
    // An empty text takes no height in the layout.
    EXPECT_EQ(layout.title.size.height, 0);
    EXPECT_EQ(layout.message.size.height, 0);
    EXPECT_FALSE(inkIn(CCRect(layout.panel.origin.x, layout.button.getMaxY() + 1, layout.panel.size.width,
                              layout.panel.getMaxY() - layout.button.getMaxY() - 1),
                       dark)
                     .any())
        << "nothing written above the button";
    EXPECT_TRUE(inkIn(layout.button, buttonBlue).any());
    click(centre(layout.button).x, centre(layout.button).y);
    EXPECT_FALSE(overlay().isOpen());
}

TEST_F(AlertOverlayRenderTest, AMessageTooLongForTheScreenIsCutAndTheButtonStays) {
    std::string latin;
    // The sentence has 45 characters, so 45 rounds give 2025 and the resize cuts that to 2000.
    // Cutting at any byte is fine here because the text is plain ASCII.
    while (latin.size() < 2000) {
        latin += "The quick brown fox jumps over the lazy dog. ";
    }
    latin.resize(2000);
    std::string cjk;
    // 2000 / 7 is 285 rounds of seven characters, 1995 in all. Whole phrases are added, so no
    // multi-byte character is split. The text has no spaces, so wrapping has to break between
    // characters.
    for (int i = 0; i < 2000 / 7; ++i) {
        cjk += "网络连接已断开";
    }
    for (const std::string* message : {&latin, &cjk}) {
        captureStdout([&] { CCMessageBox(message->c_str(), "长消息 Long message"); });
        frameAndRead();
        ASSERT_TRUE(overlay().isOpen());
        const AlertOverlay::Layout& layout = overlay().layout();
        EXPECT_TRUE(inside(layout.panel, CCRect(0, 0, kWidth, kHeight)));
        EXPECT_GT(layout.message.size.height, kHeight / 2) << "the message fills the room it has";
        const Ink text = inkIn(layout.message, dark);
        ASSERT_TRUE(text.any());
        // minY is the lowest ink, so less than 30 pixels may stay empty under the last line.
        EXPECT_LT(text.minY - layout.message.getMinY(), 30) << "lines down to the bottom of its box";
        EXPECT_GT(text.maxX - text.minX, layout.message.size.width * 0.8) << "wrapped to the panel's width";
        EXPECT_TRUE(inkIn(layout.title, dark).any());
        EXPECT_TRUE(inkIn(layout.button, buttonBlue).any());
        // Closes this alert before the loop opens the next one, which would otherwise wait in the
        // queue.
        pressReturn();
        EXPECT_FALSE(overlay().isOpen());
    }
}

// A message of many short lines (a thrown dump) is cut to the panel's room:
// the title and the first lines show, the last ends in an ellipsis, and
// nothing is drawn outside the panel.
TEST_F(AlertOverlayRenderTest, AMessageOfManyLinesIsCutWithinThePanel) {
    std::string dump;
    // Each row is short and ends in its own line break, so it is the number of lines, not their
    // width, that exceeds the room.
    for (int i = 0; i < 200; ++i) {
        dump += "row " + std::to_string(i) + " of the saved table\n";
    }
    captureStdout([&] { CCMessageBox(dump.c_str(), "Dump"); });
    frameAndRead();
    ASSERT_TRUE(overlay().isOpen());
    const AlertOverlay::Layout& layout = overlay().layout();
    EXPECT_TRUE(inside(layout.panel, CCRect(0, 0, kWidth, kHeight)));
    EXPECT_TRUE(inside(layout.message, layout.panel));
    EXPECT_TRUE(inkIn(layout.title, dark).any());
    const Ink message = inkIn(layout.message, dark);
    ASSERT_TRUE(message.any());
    EXPECT_LT(layout.message.getMaxY() - message.maxY, 8) << "the first line at the top of its box";
    // Matches any pixel more than the tolerance away from the dimmed scene's colour, so stray text
    // of whatever colour is found.
    const auto notScene = [](const Pixel& p) { return !pixelNear(p, kDimmedScene, 3); };
    const CCRect& panel = layout.panel;
    // The strip runs over the full width from one pixel above the panel to the top of the screen;
    // the next check covers the strip below in the same way.
    EXPECT_FALSE(inkIn(CCRect(0, panel.getMaxY() + 1, kWidth, kHeight - panel.getMaxY() - 1), notScene).any())
        << "nothing above the panel";
    EXPECT_FALSE(inkIn(CCRect(0, 0, kWidth, panel.getMinY() - 1), notScene).any()) << "nothing below it";
    pressReturn();
    EXPECT_FALSE(overlay().isOpen());
}

TEST_F(AlertOverlayRenderTest, AHeadlessViewKeepsTheLogLineAlone) {
    // Set before the call, so the message arrives while showing is off.
    AlertOverlay::setShownHeadless(false);
    const std::string out = captureStdout([] { CCMessageBox("Hidden", "Headless"); });
    EXPECT_EQ(out, "Engine: message box: Headless: Hidden\n");
    frameAndRead();
    EXPECT_FALSE(overlay().isOpen());
    EXPECT_EQ(overlay().queued(), 0u) << "dropped, not kept for later";
    EXPECT_TRUE(pixelNear(at(kWidth / 2, kHeight / 2), kScene, 2));
    click(kWidth / 2, kHeight / 2);
    // The press and the release both reach the scene, so no invisible alert is holding the input.
    EXPECT_EQ(sceneTouches->events.size(), 2u);
    // A view shown later does not bring it back.
    AlertOverlay::setShownHeadless(true);
    // A message merely held back would open in this frame, now that showing is on.
    frameAndRead();
    EXPECT_FALSE(overlay().isOpen());
}

} // namespace
