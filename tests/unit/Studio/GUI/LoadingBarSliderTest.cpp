// The loading bar and the slider: the bar cut by percent from either end
// (drawn, for the mirrored direction), out-of-range percents, the
// nine-slice sizes, the slider's ball table, the percent from touches and
// drags with one event each, zero sizes that keep scale 1 and percent 0,
// cloning and widgets made without their init.
#include "WidgetTestSupport.h"

#include "GLTestContext.h"
#include "GUI/CCControlExtension/CCScale9Sprite.h"
#include "Studio/GUI/LoadingBar.h"
#include "Studio/GUI/Slider.h"
#include "sprite_nodes/CCSprite.h"

namespace engine::test {
namespace {

using namespace engine::ui;
using engine::extension::CCScale9Sprite;

// Every slider event it receives, with the percent at the time.
class SliderEventLog : public CCObject {
public:
    void onPercent(CCObject* sender, SliderEventType type) {
        auto* slider = static_cast<Slider*>(sender);
        events.push_back(std::to_string(static_cast<int>(type)) + "@" + std::to_string(slider->getPercent()));
    }
    std::vector<std::string> events;
};

class LoadingBarSliderTest : public WidgetTouchTest {
protected:
    void SetUp() override {
        WidgetTouchTest::SetUp();
        writePng("bar.png", 200, 20);
        writePng("progress.png", 100, 10);
        writePng("ball.png", 8, 8);
    }
    static float rectWidth(CCNode* node) { return static_cast<CCSprite*>(node)->getTextureRect().size.width; }
};

TEST_F(LoadingBarSliderTest, ALoadingBarCutsItsImageByPercentFromEitherEnd) {
    LoadingBar* bar = LoadingBar::create();
    EXPECT_EQ(bar->getPercent(), 100);
    bar->setPercent(30);
    EXPECT_EQ(bar->getPercent(), 100) << "ignored while the bar has no length";
    bar->loadTexture("bar.png");
    EXPECT_EQ(bar->getTotalLength(), 200);
    EXPECT_EQ(bar->getSize().width, 200);
    CCNode* r = bar->getVirtualRenderer();
    EXPECT_EQ(r->getPosition().x, -100);
    EXPECT_EQ(r->getAnchorPoint().x, 0);
    EXPECT_EQ(rectWidth(r), 200) << "the whole image until the next percent";
    // percent given, percent kept, texture rect width.
    const int cases[][3] = {{25, 25, 50}, {101, 25, 50}, {-1, 25, 50}, {0, 0, 0}, {100, 100, 200}};
    for (const auto& c : cases) {
        bar->setPercent(c[0]);
        EXPECT_EQ(bar->getPercent(), c[1]) << c[0];
        EXPECT_EQ(rectWidth(r), c[2]) << c[0];
    }
    bar->setDirection(LoadingBarTypeRight);
    EXPECT_EQ(r->getAnchorPoint().x, 1);
    EXPECT_EQ(r->getPosition().x, 100);
    EXPECT_TRUE(static_cast<CCSprite*>(r)->isFlipX());
    r->setPosition(CCPoint(7, 0));
    bar->setDirection(LoadingBarTypeRight);
    EXPECT_EQ(r->getPosition().x, 7) << "the current direction does nothing";
    // Another direction is only stored.
    bar->setDirection(static_cast<LoadingBarType>(5));
    EXPECT_EQ(bar->getDirection(), 5);
    EXPECT_EQ(r->getPosition().x, 7);
}

TEST_F(LoadingBarSliderTest, NineSliceBarsAreSizedByThePercentAndClonesKeepIt) {
    LoadingBar* bar = LoadingBar::create();
    bar->loadTexture("bar.png");
    bar->setCapInsets(CCRect(2, 2, 4, 4));
    bar->setSize(CCSize(300, 30));
    bar->setPercent(40);
    bar->setScale9Enabled(true);
    EXPECT_FALSE(bar->isIgnoreContentAdaptWithSize());
    auto* scale9 = dynamic_cast<CCScale9Sprite*>(bar->getVirtualRenderer());
    ASSERT_NE(scale9, nullptr);
    EXPECT_FLOAT_EQ(scale9->getContentSize().width, 120);
    EXPECT_FLOAT_EQ(scale9->getContentSize().height, 30);
    EXPECT_EQ(scale9->getCapInsets().size.width, 4);
    bar->setDirection(LoadingBarTypeRight);
    auto* copy = dynamic_cast<LoadingBar*>(bar->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_EQ(copy->getPercent(), 40);
    EXPECT_EQ(copy->getDirection(), LoadingBarTypeRight);
    EXPECT_EQ(copy->getCapInsets().size.height, 4);
    bar->setScale9Enabled(false);
    EXPECT_TRUE(bar->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(bar->getSize().width, 200);
    // A custom size stretches a plain bar; a bar without an image keeps scale 1.
    bar->ignoreContentAdaptWithSize(false);
    bar->setSize(CCSize(100, 40));
    EXPECT_FLOAT_EQ(bar->getVirtualRenderer()->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(bar->getVirtualRenderer()->getScaleY(), 2);
    LoadingBar* bare = LoadingBar::create();
    bare->ignoreContentAdaptWithSize(false);
    bare->setSize(CCSize(100, 40));
    EXPECT_FLOAT_EQ(bare->getVirtualRenderer()->getScaleX(), 1);
    bare->setPercent(50);
    EXPECT_EQ(bare->getPercent(), 50) << "a size gives the bar its length";
}

TEST_F(LoadingBarSliderTest, TheSliderBallFollowsThePercentClamped) {
    Slider* slider = Slider::create();
    EXPECT_TRUE(slider->isTouchEnabled());
    EXPECT_EQ(slider->getPercent(), 0);
    slider->loadBarTexture("bar.png");
    EXPECT_EQ(slider->getBarLength(), 200);
    EXPECT_EQ(slider->getSize().width, 200);
    slider->loadProgressBarTexture("progress.png");
    slider->loadSlidBallTextures("ball.png", "ball.png", "ball.png");
    // percent given, percent kept, ball x, progress rect width.
    const int cases[][4] = {{150, 100, 100, 100}, {-5, 0, -100, 0}, {50, 50, 0, 50}, {25, 25, -50, 25}};
    for (const auto& c : cases) {
        slider->setPercent(c[0]);
        EXPECT_EQ(slider->getPercent(), c[1]) << c[0];
        EXPECT_FLOAT_EQ(slider->getSlidBallRenderer()->getPosition().x, c[2]) << c[0];
        EXPECT_FLOAT_EQ(rectWidth(slider->getProgressBarRenderer()), c[3]) << c[0];
    }
    EXPECT_EQ(slider->getProgressBarRenderer()->getPosition().x, -100);
    // Ignoring its size the progress image is stretched over the bar.
    EXPECT_FLOAT_EQ(slider->getProgressBarRenderer()->getScaleX(), 2);
    // The ball's looks.
    slider->setBright(false);
    EXPECT_TRUE(slider->getSlidBallDisabledRenderer()->isVisible());
    EXPECT_FALSE(slider->getSlidBallNormalRenderer()->isVisible());
    slider->setBright(true);
    EXPECT_TRUE(slider->getSlidBallNormalRenderer()->isVisible());
}

TEST_F(LoadingBarSliderTest, TouchesAndDragsSetThePercentWithOneEventEach) {
    Slider* slider = Slider::create();
    slider->loadBarTexture("bar.png");
    slider->setPosition(CCPoint(150, 100));
    auto* events = new SliderEventLog();
    slider->addEventListenerSlider(events, sliderpercentchangedselector(SliderEventLog::onPercent));
    group->addWidget(slider);
    run(group);
    touch(0, 100, 100); // node x = -50
    EXPECT_EQ(slider->getPercent(), 25);
    EXPECT_TRUE(slider->getSlidBallPressedRenderer()->isVisible());
    touch(1, 280, 100); // node x = 130: clamped to the bar's end
    EXPECT_EQ(slider->getPercent(), 100);
    EXPECT_FLOAT_EQ(slider->getSlidBallRenderer()->getPosition().x, 100);
    touch(1, 280, 100);
    touch(1, -1.0e9f, 100); // far outside: 0, no overflow
    EXPECT_EQ(slider->getPercent(), 0);
    touch(2, -1.0e9f, 100);
    // A touch beginning outside the slider sends nothing.
    touch(0, 150, 150);
    touch(2, 150, 150);
    const std::vector<std::string> expected = {"0@25", "0@100", "0@100", "0@0"};
    EXPECT_EQ(events->events, expected);
    events->release();
}

TEST_F(LoadingBarSliderTest, ZeroSizesKeepScaleOneAndPercentZero) {
    // A slider ignoring its size, with no progress image: the progress fit
    // has no texture size to divide by.
    Slider* slider = Slider::create();
    slider->loadBarTexture("bar.png");
    EXPECT_FLOAT_EQ(slider->getProgressBarRenderer()->getScaleX(), 1);
    EXPECT_FLOAT_EQ(slider->getProgressBarRenderer()->getScaleY(), 1);
    // A slider without a bar has no length: a touch on it takes percent 0.
    Slider* bare = Slider::create();
    bare->ignoreContentAdaptWithSize(false);
    bare->setSize(CCSize(0, 40));
    EXPECT_EQ(bare->getBarLength(), 0);
    EXPECT_EQ(bare->getPercentWithBallPos(-5), 0);
    EXPECT_EQ(bare->getPercentWithBallPos(5), 0);
    bare->setPercent(60);
    EXPECT_EQ(bare->getPercent(), 60);
    EXPECT_FLOAT_EQ(bare->getSlidBallRenderer()->getPosition().x, 0);
    // The percent of a position on a bar of 200.
    const std::pair<float, int> positions[] = {{-100, 0}, {-50, 25}, {0, 50}, {99.9f, 99}, {100, 100}, {500, 100}};
    for (const auto& [x, percent] : positions) {
        EXPECT_EQ(slider->getPercentWithBallPos(x), percent) << x;
    }
}

TEST_F(LoadingBarSliderTest, SliderNineSliceClonesAndNewSliders) {
    Slider* slider = Slider::create();
    slider->loadBarTexture("bar.png");
    slider->loadProgressBarTexture("progress.png");
    slider->setCapInsets(CCRect(1, 1, 3, 3));
    slider->setSize(CCSize(120, 30));
    slider->setScale9Enabled(true);
    slider->setPercent(50);
    auto* bar = dynamic_cast<CCScale9Sprite*>(slider->getVirtualRenderer());
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getContentSize().width, 120);
    EXPECT_EQ(bar->getCapInsets().size.width, 3);
    auto* progress = dynamic_cast<CCScale9Sprite*>(slider->getProgressBarRenderer());
    ASSERT_NE(progress, nullptr);
    EXPECT_FLOAT_EQ(progress->getContentSize().width, 60);
    EXPECT_FLOAT_EQ(slider->getSlidBallRenderer()->getPosition().x, 0);
    auto* copy = dynamic_cast<Slider*>(slider->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_EQ(copy->getPercent(), 50);
    EXPECT_EQ(copy->getCapInsetBarRenderer().size.width, 0) << "insets are not cloned";
    EXPECT_EQ(copy->getCapInsetProgressBarRebderer().size.width, 0);
    EXPECT_STREQ(ObjectFactory::getInstance()->createGUI("Slider")->getDescription(), "Slider");
    EXPECT_STREQ(ObjectFactory::getInstance()->createGUI("LoadingBar")->getDescription(), "LoadingBar");

    auto* fresh = new Slider();
    fresh->loadBarTexture("bar.png");
    fresh->loadSlidBallTextureNormal("ball.png");
    fresh->setScale9Enabled(true);
    fresh->setPercent(10);
    fresh->release();
    auto* freshBar = new LoadingBar();
    freshBar->loadTexture("bar.png");
    freshBar->setScale9Enabled(true);
    freshBar->release();
}

class LoadingBarRenderTest : public WidgetTouchTest {};

TEST_F(LoadingBarRenderTest, HalfABarShowsAtTheEndItGrowsFrom) {
    // 40 x 10: the left half red, the right half blue.
    writePng("halves.png", 40, 10, [](int x, int) { return x < 20 ? Pixel{255, 0, 0, 255} : Pixel{0, 0, 255, 255}; });
    struct Case {
        LoadingBarType direction;
        int litFrom, litTo; // window x of the drawn part (the bar spans 12..52)
    } cases[] = {{LoadingBarTypeLeft, 12, 31}, {LoadingBarTypeRight, 32, 51}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        LoadingBar* bar = LoadingBar::create();
        bar->setDirection(c.direction);
        bar->loadTexture("halves.png");
        bar->setPercent(50);
        bar->setPosition(CCPoint(32, 32));
        OffscreenTarget target(64, 64);
        ASSERT_TRUE(target.complete());
        renderNodeTree(bar, target);
        for (int x = 8; x < 56; ++x) {
            Pixel p = target.pixel(x, 32);
            bool lit = x >= c.litFrom && x <= c.litTo;
            EXPECT_EQ(p.a, lit ? 255 : 0) << x;
            if (lit) {
                // The shown part is the image's left half, mirrored for 1.
                EXPECT_EQ(p.r, 255) << x;
            }
        }
    }
}

} // namespace
} // namespace engine::test
