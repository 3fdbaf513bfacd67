// TouchGroup: the layer that hosts widget trees in a scene and feeds them
// touches. It owns an empty root widget, registers itself as a targeted,
// swallowing touch delegate while on stage, gives each new touch to the
// deepest widget hit (later children first) and forwards the rest of that
// touch to the widgets that took it. Methods that need the root widget do
// nothing (or find nothing) on a layer that was never initialised.
#pragma once

#include "Studio/GUI/Widget.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

namespace engine::ui {

class TouchGroup : public CCLayer {
public:
    TouchGroup();
    ~TouchGroup() override;

    static TouchGroup* create();
    bool init() override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    void addWidget(Widget* widget);
    void removeWidget(Widget* widget);
    Widget* getWidgetByTag(int tag);
    Widget* getWidgetByName(const char* name);
    Widget* getRootWidget() { return m_pRootWidget; }
    // Every widget tree goes; the root stays.
    virtual void clear();

    // True when some widget of the subtree took the touch.
    bool checkTouchEvent(Widget* root, CCTouch* touch, CCEvent* event);

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

private:
    Widget* m_pRootWidget = nullptr;
    CCArray* m_pSelectedWidgets;
};

} // namespace engine::ui
