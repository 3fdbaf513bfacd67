// Shared pieces of the studio widget tests: a touch group running on the
// director's touch dispatcher, real touches at GL points, a listener that
// records every widget event it is sent, and widgets of a given size.
#pragma once

#include "CCScheduler.h"
#include "Studio/GUI/Layout.h"
#include "Studio/GUI/TouchGroup.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"
#include "unit/GUI/ControlTestSupport.h"
#include "unit/Studio/StudioRegistration.h"

#include <string>
#include <utility>
#include <vector>

namespace engine::test {

// (sender's name, event) of every touch event it receives.
class WidgetEventLog : public CCObject {
public:
    void onTouch(CCObject* sender, ui::TouchEventType type) {
        auto* widget = dynamic_cast<ui::Widget*>(sender);
        events.emplace_back(widget ? widget->getName() : "?", static_cast<int>(type));
        if (onEvent) {
            onEvent(widget, type);
        }
    }
    void listenTo(ui::Widget* widget) {
        widget->addTouchEventListener(this, toucheventselector(WidgetEventLog::onTouch));
    }
    std::string text() const {
        std::string out;
        for (const auto& [name, type] : events) {
            out += (out.empty() ? "" : " ") + name + ":" + std::to_string(type);
        }
        return out;
    }
    std::vector<std::pair<std::string, int>> events;
    std::function<void(ui::Widget*, ui::TouchEventType)> onEvent;
};

// A targeted delegate below the touch group (priority 10): it claims what
// reaches it and counts the touches.
class LowerDelegate : public CCObject, public CCTouchDelegate {
public:
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        ++began;
        return true;
    }
    int began = 0;
};

class WidgetTouchTest : public ControlTouchTest {
protected:
    void SetUp() override {
        ControlTouchTest::SetUp();
        registerStudio();
        group = ui::TouchGroup::create();
        log = new WidgetEventLog();
    }
    void TearDown() override {
        log->release();
        ControlTouchTest::TearDown();
    }
    // A touch-enabled widget of w x h named name, centred at (x, y).
    static ui::Widget* widgetAt(const char* name, float x, float y, float w, float h) {
        ui::Widget* widget = ui::Widget::create();
        widget->setName(name);
        widget->ignoreContentAdaptWithSize(false);
        widget->setSize(CCSize(w, h));
        widget->setPosition(CCPoint(x, y));
        widget->setTouchEnabled(true);
        return widget;
    }
    // A layout of w x h at (x, y) (its lower-left corner).
    static ui::Layout* layoutAt(const char* name, float x, float y, float w, float h) {
        ui::Layout* layout = ui::Layout::create();
        layout->setName(name);
        layout->setSize(CCSize(w, h));
        layout->setPosition(CCPoint(x, y));
        return layout;
    }

    ui::TouchGroup* group = nullptr;
    WidgetEventLog* log = nullptr;
};

} // namespace engine::test
