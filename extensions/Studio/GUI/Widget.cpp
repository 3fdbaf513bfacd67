// The widget base: children and nodes lists, sizes and positions (absolute
// or percent of the parent), display states, the touch protocol, layout
// parameters and cloning.
#include "Studio/GUI/Widget.h"

#include "CCProtocols.h"
#include "support/Create.h"
#include "touch_dispatcher/CCTouch.h"

namespace engine::ui {

namespace {

// Keeps a widget's children, geometry, look and touch state in step with the engine node it is
// built on. A child or plain node sits both in the node's own list, which draws it, and in one of
// the widget's lists, so adding or removing has to change both. Size changes flow down:
// onSizeChanged makes each child measure itself against its parent again, and the child then does
// the same for its own children. Touch news flows up: a widget sets its focus, tells its ancestors
// through checkChildInfo and then calls its listener.
CCArray* retainedArray() {
    auto* array = new CCArray();
    array->init();
    return array;
}

// A shallow copy of the list (the members themselves are not copied), so
// that removals during the walk do not disturb it.
CCArray* snapshot(CCArray* list) {
    CCArray* copy = CCArray::createWithCapacity(list->count() > 0 ? list->count() : 1);
    copy->addObjectsFromArray(list);
    return copy;
}

} // namespace

Widget::Widget()
    : m_widgetChildren(retainedArray()), m_pLayoutParameterDictionary(new CCDictionary()), m_nodes(retainedArray()) {}

// Gives up the references that the constructor got from new. The touch listener was never
// retained, so its pointer is only cleared.
Widget::~Widget() {
    m_pTouchEventListener = nullptr;
    m_pfnTouchEventSelector = nullptr;
    m_widgetChildren->removeAllObjects();
    m_widgetChildren->release();
    m_pLayoutParameterDictionary->removeAllObjects();
    m_pLayoutParameterDictionary->release();
    m_nodes->removeAllObjects();
    m_nodes->release();
}

Widget* Widget::create() {
    return createInitialised<Widget>([](Widget* widget) { return widget->init(); });
}

bool Widget::init() {
    if (!CCNode::init()) {
        return false;
    }
    // The renderer comes first because the calls below run hooks, such as onSizeChanged and the
    // press state changes, which a subclass may override to work on its renderer.
    initRenderer();
    setBright(true);
    ignoreContentAdaptWithSize(true);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    return true;
}

void Widget::onEnter() {
    // Percent sizes and positions set off stage were only stored; here, with a parent known, they
    // become points before the children enter.
    updateSizeAndPosition();
    CCNode::onEnter();
}

void Widget::onExit() {
    // The base would only pause the update. A widget that needs one each frame has to schedule it
    // again when it enters.
    unscheduleUpdate();
    CCNode::onExit();
}

void Widget::visit() {
    // Skipping the base visit leaves out the whole subtree, so a disabled widget is not drawn and
    // neither are its children.
    if (m_bEnabled) {
        CCNode::visit();
    }
}

// --- children

void Widget::addChild(CCNode* child) { addChild(child, child->getZOrder(), child->getTag()); }

void Widget::addChild(CCNode* child, int zOrder) { addChild(child, zOrder, child->getTag()); }

// Pass widgets only: setEnabled, onSizeChanged and cloning cast the members of this list to Widget
// without a check. Other nodes belong in addNode.
void Widget::addChild(CCNode* child, int zOrder, int tag) {
    CCNode::addChild(child, zOrder, tag);
    m_widgetChildren->addObject(child);
}

void Widget::sortAllChildren() {
    // Copied before the base call, which sorts the node's own list and clears its flag; afterwards
    // nothing would tell that this list needs sorting too.
    m_bReorderWidgetChildDirty = m_bReorderChildDirty;
    CCNode::sortAllChildren();
    if (!m_bReorderWidgetChildDirty) {
        return;
    }
    // The node's own order: a stable insertion sort by z order, then arrival.
    int length = static_cast<int>(m_widgetChildren->data->num);
    CCObject** items = m_widgetChildren->data->items;
    // Sorts the array's items in place, so no reference count changes. Z orders 2, 0, 1 become 0,
    // 2, 1 after the first pass and 0, 1, 2 after the second. Touch routing relies on this order
    // when it asks the last child first.
    for (int i = 1; i < length; ++i) {
        auto* temp = static_cast<CCNode*>(items[i]);
        int j = i - 1;
        while (j >= 0) {
            auto* other = static_cast<CCNode*>(items[j]);
            bool less =
                temp->getZOrder() < other->getZOrder() ||
                (temp->getZOrder() == other->getZOrder() && temp->getOrderOfArrival() < other->getOrderOfArrival());
            if (!less) {
                break;
            }
            items[j + 1] = items[j];
            --j;
        }
        items[j + 1] = temp;
    }
    m_bReorderWidgetChildDirty = false;
}

// Searches the widget list alone; a node added by addNode is found by getNodeByTag instead.
CCNode* Widget::getChildByTag(int tag) {
    CCObject* child = nullptr;
    CCARRAY_FOREACH(m_widgetChildren, child) {
        auto* node = static_cast<CCNode*>(child);
        if (node->getTag() == tag) {
            return node;
        }
    }
    return nullptr;
}

CCArray* Widget::getChildren() const { return m_widgetChildren; }

unsigned int Widget::getChildrenCount() const { return m_widgetChildren ? m_widgetChildren->count() : 0; }

Widget* Widget::getChildByName(const char* name) {
    if (!name) {
        return nullptr; // no child has a null name
    }
    CCObject* child = nullptr;
    CCARRAY_FOREACH(m_widgetChildren, child) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->m_strName == name) {
            return widget;
        }
    }
    return nullptr;
}

void Widget::removeFromParent() { removeFromParentAndCleanup(true); }

void Widget::removeFromParentAndCleanup(bool cleanup) { CCNode::removeFromParentAndCleanup(cleanup); }

void Widget::removeChild(CCNode* child) { removeChild(child, true); }

void Widget::removeChild(CCNode* child, bool cleanup) {
    if (!child) {
        return; // ignored: a null child removes nothing
    }
    // Held until both lists have let it go.
    child->retain();
    CCNode::removeChild(child, cleanup);
    m_widgetChildren->removeObject(child);
    child->release();
}

void Widget::removeChildByTag(int tag, bool cleanup) {
    if (CCNode* child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    }
}

void Widget::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Widget::removeAllChildrenWithCleanup(bool cleanup) {
    // The copy holds a reference to each child, so emptying the list first cannot free one before
    // the base has removed it. Plain nodes stay, since they are not in this list.
    CCArray* children = snapshot(m_widgetChildren);
    m_widgetChildren->removeAllObjects();
    CCObject* child = nullptr;
    CCARRAY_FOREACH(children, child) { CCNode::removeChild(static_cast<CCNode*>(child), cleanup); }
}

// Null without a parent and also under a plain node such as a layer. The size code tells these two
// cases apart by asking getParent as well.
Widget* Widget::getWidgetParent() { return dynamic_cast<Widget*>(getParent()); }

// --- plain nodes

void Widget::addNode(CCNode* node) { addNode(node, node->getZOrder(), node->getTag()); }

void Widget::addNode(CCNode* node, int zOrder) { addNode(node, zOrder, node->getTag()); }

// The node is drawn like a child but stays out of m_widgetChildren, so getChildren, enabling,
// layout, touch routing and cloning pass it by.
void Widget::addNode(CCNode* node, int zOrder, int tag) {
    CCNode::addChild(node, zOrder, tag);
    m_nodes->addObject(node);
}

CCNode* Widget::getNodeByTag(int tag) {
    CCObject* node = nullptr;
    CCARRAY_FOREACH(m_nodes, node) {
        if (static_cast<CCNode*>(node)->getTag() == tag) {
            return static_cast<CCNode*>(node);
        }
    }
    return nullptr;
}

CCArray* Widget::getNodes() { return m_nodes; }

void Widget::removeNode(CCNode* node) {
    if (!node) {
        return; // ignored: a null node removes nothing
    }
    // Held for the same reason as in removeChild: the two lists may be its last owners.
    node->retain();
    CCNode::removeChild(node, true);
    m_nodes->removeObject(node);
    node->release();
}

void Widget::removeNodeByTag(int tag) {
    if (CCNode* node = getNodeByTag(tag)) {
        removeNode(node);
    }
}

void Widget::removeAllNodes() {
    CCArray* nodes = snapshot(m_nodes);
    m_nodes->removeAllObjects();
    CCObject* node = nullptr;
    CCARRAY_FOREACH(nodes, node) { CCNode::removeChild(static_cast<CCNode*>(node), true); }
}

// --- states

void Widget::setEnabled(bool enabled) {
    m_bEnabled = enabled;
    CCObject* child = nullptr;
    // Overwrites the flag in the whole subtree: enabling a parent also enables a child that had
    // been disabled on its own. A child added later keeps its own flag.
    CCARRAY_FOREACH(m_widgetChildren, child) { static_cast<Widget*>(child)->setEnabled(enabled); }
}

void Widget::setBright(bool bright) {
    m_bBright = bright;
    if (bright) {
        // setBrightStyle returns early when the style is unchanged. Resetting it first forces the
        // normal look to be applied, for instance after the disabled look, which leaves the style
        // at BRIGHT_NORMAL.
        m_eBrightStyle = BRIGHT_NONE;
        setBrightStyle(BRIGHT_NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setBrightStyle(BrightStyle style) {
    if (m_eBrightStyle == style) {
        return;
    }
    m_eBrightStyle = style;
    switch (style) {
    case BRIGHT_NORMAL: onPressStateChangedToNormal(); break;
    case BRIGHT_HIGHLIGHT: onPressStateChangedToPressed(); break;
    default: break;
    }
}

void Widget::setFocused(bool focused) {
    if (focused == m_bFocus) {
        return;
    }
    m_bFocus = focused;
    // A widget that is not bright keeps its disabled look whatever the focus. The flag has still
    // been changed above, because onTouchEnded reads it.
    if (!m_bBright) {
        onPressStateChangedToDisabled();
        return;
    }
    setBrightStyle(focused ? BRIGHT_HIGHLIGHT : BRIGHT_NORMAL);
}

// --- appearance

void Widget::setFlipX(bool flipX) {
    m_bFlippedX = flipX;
    updateFlippedX();
}

void Widget::setFlipY(bool flipY) {
    m_bFlippedY = flipY;
    updateFlippedY();
}

void Widget::setColor(const ccColor3B& color) {
    m_cColor = color;
    updateTextureColor();
}

void Widget::setOpacity(GLubyte opacity) {
    m_nOpacity = opacity;
    updateTextureOpacity();
}

void Widget::updateColorToRenderer(CCNode* renderer) {
    // The cast gives null for a null renderer or one without colour support, and nothing is done
    // then. The opacity variants below work alike.
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(renderer)) {
        rgba->setColor(m_cColor);
    }
}

void Widget::updateOpacityToRenderer(CCNode* renderer) {
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(renderer)) {
        rgba->setOpacity(m_nOpacity);
    }
}

void Widget::updateRGBAToRenderer(CCNode* renderer) {
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(renderer)) {
        rgba->setColor(m_cColor);
        rgba->setOpacity(m_nOpacity);
    }
}

// --- size and position

CCSize Widget::parentSize() {
    // A widget parent gives its own size and a plain node its content size. With no parent the
    // size is empty, which the callers' tests for a width and height above zero turn into a
    // fraction of 0.
    if (Widget* parent = getWidgetParent()) {
        return parent->getSize();
    }
    return getParent() ? getParent()->getContentSize() : CCSize();
}

const CCSize& Widget::getContentSize() const { return m_size; }

void Widget::setSize(const CCSize& size) {
    // The requested size is kept even while the content size is in force, so that turning the
    // ignore flag off later brings it back.
    m_customSize = size;
    m_size = m_bIgnoreSize ? getContentSize() : size;
    if (m_bRunning) {
        CCSize p = parentSize();
        // A size of 50 by 50 in a parent of 200 by 100 gives 0.25 and 0.5; a parent side of zero
        // gives 0 instead of a division by zero.
        m_sizePercent = CCPoint(p.width > 0 ? size.width / p.width : 0, p.height > 0 ? size.height / p.height : 0);
    }
    onSizeChanged();
}

void Widget::setSizePercent(const CCPoint& percent) {
    m_sizePercent = percent;
    // Off stage only the fraction is stored; for the percent size type updateSizeAndPosition works
    // out the points on entering.
    if (m_bRunning) {
        CCSize p = parentSize();
        m_customSize = CCSize(percent.x * p.width, percent.y * p.height);
    }
    m_size = m_bIgnoreSize ? getContentSize() : m_customSize;
    onSizeChanged();
}

void Widget::followScale9Switch(bool enabled, bool& prevIgnoreSize) {
    if (enabled) {
        // The setting is read before the next call overwrites it and handed back through
        // prevIgnoreSize, so that switching off can restore it. Call this only on a real change: a
        // second enabling in a row would read false and store that as the earlier setting.
        const bool before = m_bIgnoreSize;
        ignoreContentAdaptWithSize(false);
        prevIgnoreSize = before;
    } else {
        ignoreContentAdaptWithSize(prevIgnoreSize);
    }
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    if (m_bIgnoreSize == ignore) {
        return;
    }
    m_bIgnoreSize = ignore;
    m_size = ignore ? getContentSize() : m_customSize;
    onSizeChanged();
}

void Widget::onSizeChanged() {
    CCObject* child = nullptr;
    CCARRAY_FOREACH(m_widgetChildren, child) { static_cast<Widget*>(child)->updateSizeAndPosition(); }
}

void Widget::updateSizeAndPosition() {
    CCSize p;
    if (Widget* parent = getWidgetParent()) {
        // Asks for the layout size, whereas parentSize and setPosition use getSize, so a parent
        // can lay its children out in an area other than its own size.
        p = parent->getLayoutSize();
    } else if (getParent()) {
        p = getParent()->getContentSize();
    }
    updateSizeAndPosition(p);
}

void Widget::updateSizeAndPosition(const CCSize& p) {
    // The size type decides which value is the source. In a parent of 200 by 100, a percent of 0.5
    // and 0.5 sets the custom size to 100 by 50; in the absolute case a custom size of 100 by 50
    // sets the percent to 0.5 and 0.5.
    if (m_eSizeType == SIZE_PERCENT) {
        m_customSize = CCSize(m_sizePercent.x * p.width, m_sizePercent.y * p.height);
        m_size = m_bIgnoreSize ? getContentSize() : m_customSize;
    } else {
        m_size = m_bIgnoreSize ? getContentSize() : m_customSize;
        m_sizePercent =
            CCPoint(p.width > 0 ? m_customSize.width / p.width : 0, p.height > 0 ? m_customSize.height / p.height : 0);
    }
    // Run once m_size is final, because the children measure themselves against it.
    onSizeChanged();
    CCPoint position = getPosition();
    // Likewise for the position: 0.5 and 0.25 in a parent of 200 by 100 become the point 100, 25,
    // while an absolute position stays and has its fraction brought up to date. Unlike the size,
    // both fractions become 0 as soon as either parent side is zero.
    if (m_ePositionType == POSITION_PERCENT) {
        position = CCPoint(m_positionPercent.x * p.width, m_positionPercent.y * p.height);
    } else if (p.width > 0 && p.height > 0) {
        m_positionPercent = CCPoint(position.x / p.width, position.y / p.height);
    } else {
        m_positionPercent = CCPoint(0, 0);
    }
    setPosition(position);
}

void Widget::setPosition(const CCPoint& pos) {
    // On stage the fraction follows a position set directly. Off stage it is left alone, so a
    // percentage set before entering survives until updateSizeAndPosition reads it.
    if (m_bRunning) {
        if (Widget* parent = getWidgetParent()) {
            CCSize p = parent->getSize();
            m_positionPercent = p.width > 0 && p.height > 0 ? CCPoint(pos.x / p.width, pos.y / p.height) : CCPoint();
        }
    }
    CCNode::setPosition(pos);
}

void Widget::setPositionPercent(const CCPoint& percent) {
    m_positionPercent = percent;
    if (m_bRunning) {
        if (Widget* parent = getWidgetParent()) {
            CCSize p = parent->getSize();
            setPosition(CCPoint(p.width * percent.x, p.height * percent.y));
        }
    }
}

// Position 100, anchor 0.5 and width 40 give a left edge of 80 and a right edge of 120. The
// widget's scale and rotation do not enter into it.
float Widget::getLeftInParent() { return getPosition().x - getAnchorPoint().x * m_size.width; }

float Widget::getBottomInParent() { return getPosition().y - getAnchorPoint().y * m_size.height; }

float Widget::getRightInParent() { return getLeftInParent() + m_size.width; }

float Widget::getTopInParent() { return getBottomInParent() + m_size.height; }

CCPoint Widget::getWorldPosition() { return convertToWorldSpace(CCPoint(0, 0)); }

// Looks idle but is not: setting the same anchor again runs a subclass's setAnchorPoint, which can
// then place its renderer anew.
void Widget::updateAnchorPoint() { setAnchorPoint(getAnchorPoint()); }

// --- touches

bool Widget::hitTest(const CCPoint& pt) {
    CCPoint local = convertToNodeSpace(pt);
    const CCPoint& anchor = getAnchorPoint();
    // The box lies around the local origin as the anchor says: 100 by 40 with anchor 0.5, 0.5
    // spans -50 to 50 and -20 to 20, edges included. Testing in node space takes scale and
    // rotation into account.
    float x = -m_size.width * anchor.x;
    float y = -m_size.height * anchor.y;
    return local.x >= x && local.x <= x + m_size.width && local.y >= y && local.y <= y + m_size.height;
}

bool Widget::clippingParentAreaContainPoint(const CCPoint& pt) {
    Widget* parent = getWidgetParent();
    // Every widget ancestor that clips must contain the point, since a part cut off by one of them
    // is not visible. The climb ends at the first parent that is not a widget.
    while (parent) {
        if (parent->clipsChildren()) {
            if (!parent->hitTest(pt)) {
                return false;
            }
        }
        parent = parent->getWidgetParent();
    }
    return true;
}

bool Widget::onTouchBegan(CCTouch* touch, CCEvent*) {
    // Cleared before the early returns, so that the hit of an earlier touch cannot pass for this
    // one's.
    m_bHitted = false;
    if (!m_bEnabled) {
        return false;
    }
    if (m_bTouchEnabled) {
        m_touchStartPos = touch->getLocation();
        if (hitTest(m_touchStartPos) && clippingParentAreaContainPoint(m_touchStartPos)) {
            m_bHitted = true;
        }
    }
    if (!m_bHitted) {
        return false;
    }
    // Focus first, then the ancestors, then the listener, so that both find the pressed state
    // already set.
    setFocused(true);
    if (Widget* parent = getWidgetParent()) {
        parent->checkChildInfo(TOUCH_EVENT_BEGAN, this, m_touchStartPos);
    }
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(CCTouch* touch, CCEvent*) {
    m_touchMovePos = touch->getLocation();
    // Sliding off the widget drops the highlight and sliding back restores it. The last value set
    // here decides between release and cancel when the touch ends.
    setFocused(hitTest(m_touchMovePos));
    if (Widget* parent = getWidgetParent()) {
        parent->checkChildInfo(TOUCH_EVENT_MOVED, this, m_touchMovePos);
    }
    moveEvent();
}

void Widget::onTouchEnded(CCTouch* touch, CCEvent*) {
    m_touchEndPos = touch->getLocation();
    // Read before setFocused clears it. The end point itself is not tested: a finger last seen on
    // the widget gives a release, one last seen off it a cancel.
    bool focused = m_bFocus;
    setFocused(false);
    if (Widget* parent = getWidgetParent()) {
        parent->checkChildInfo(TOUCH_EVENT_ENDED, this, m_touchEndPos);
    }
    if (focused) {
        releaseUpEvent();
    } else {
        cancelUpEvent();
    }
}

void Widget::onTouchCancelled(CCTouch*, CCEvent*) {
    // Unlike the other touch steps, this one tells the ancestors nothing, and the listener hears a
    // cancel whatever the focus was.
    setFocused(false);
    cancelUpEvent();
}

void Widget::checkChildInfo(int handleState, Widget* sender, const CCPoint& touchPoint) {
    // The base only passes the news on, with the original sender. An override that handles it must
    // forward it as well if widgets further up are to hear.
    if (Widget* parent = getWidgetParent()) {
        parent->checkChildInfo(handleState, sender, touchPoint);
    }
}

// The target is not retained, so it has to outlive the widget or be replaced by null before it
// goes. A later pair replaces this one.
void Widget::addTouchEventListener(CCObject* target, SEL_TouchEvent selector) {
    m_pTouchEventListener = target;
    m_pfnTouchEventSelector = selector;
}

void Widget::pushDownEvent() {
    if (m_pTouchEventListener && m_pfnTouchEventSelector) {
        (m_pTouchEventListener->*m_pfnTouchEventSelector)(this, TOUCH_EVENT_BEGAN);
    }
}

void Widget::moveEvent() {
    if (m_pTouchEventListener && m_pfnTouchEventSelector) {
        (m_pTouchEventListener->*m_pfnTouchEventSelector)(this, TOUCH_EVENT_MOVED);
    }
}

void Widget::releaseUpEvent() {
    if (m_pTouchEventListener && m_pfnTouchEventSelector) {
        (m_pTouchEventListener->*m_pfnTouchEventSelector)(this, TOUCH_EVENT_ENDED);
    }
}

void Widget::cancelUpEvent() {
    if (m_pTouchEventListener && m_pfnTouchEventSelector) {
        (m_pTouchEventListener->*m_pfnTouchEventSelector)(this, TOUCH_EVENT_CANCELED);
    }
}

// --- layout parameters

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    if (parameter) {
        // Keyed by the parameter's own type: a second one of the same type replaces the first,
        // while different types are kept side by side.
        m_pLayoutParameterDictionary->setObject(parameter, parameter->getLayoutType());
    }
}

LayoutParameter* Widget::getLayoutParameter(LayoutParameterType type) {
    // Null when no parameter of that type was set.
    return dynamic_cast<LayoutParameter*>(m_pLayoutParameterDictionary->objectForKey(static_cast<int>(type)));
}

// --- cloning

Widget* Widget::clone() {
    Widget* copy = createCloneInstance();
    if (!copy) {
        return nullptr; // the new widget could not be made: no clone
    }
    // Properties come before children because setEnabled walks down the subtree and would
    // overwrite the flags that the cloned children bring along.
    copy->copyProperties(this);
    copy->copyClonedWidgetChildren(this);
    return copy;
}

Widget* Widget::createCloneInstance() { return Widget::create(); }

void Widget::copyClonedWidgetChildren(Widget* model) {
    CCArray* children = model->getChildren();
    CCObject* child = nullptr;
    CCARRAY_FOREACH(children, child) {
        // Each child clones its own subtree in turn; one that cannot be cloned is left out and the
        // rest go on. The copy is added with the z order and tag it took from its model.
        if (Widget* copy = static_cast<Widget*>(child)->clone()) {
            addChild(copy);
        }
    }
}

void Widget::copyProperties(Widget* model) {
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setZOrder(model->getZOrder());
    setTag(model->getTag());
    setName(model->getName());
    setActionTag(model->getActionTag());
    // Written directly, without the setters, so that no resize runs on a half-copied widget. They
    // are in place before copySpecialProperties, where a subclass copies its own part, and the one
    // refresh comes at the end.
    m_bIgnoreSize = model->m_bIgnoreSize;
    m_size = model->m_size;
    m_customSize = model->m_customSize;
    copySpecialProperties(model);
    m_eSizeType = model->getSizeType();
    m_sizePercent = model->m_sizePercent;
    m_ePositionType = model->m_ePositionType;
    m_positionPercent = model->m_positionPercent;
    // On a copy that is not on stage, setPosition leaves the fraction copied just above untouched.
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationX(model->getRotationX());
    setRotationY(model->getRotationY());
    setFlipX(model->isFlipX());
    setFlipY(model->isFlipY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(model->m_pLayoutParameterDictionary, element) {
        if (auto* parameter = dynamic_cast<LayoutParameter*>(element->getObject())) {
            // Cloned, so that the two widgets do not share one parameter object.
            setLayoutParameter(parameter->clone());
        }
    }
    onSizeChanged();
}

} // namespace engine::ui
