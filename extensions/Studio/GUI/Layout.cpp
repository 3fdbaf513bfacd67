// The layout: parameters supplied to children, the three placements, the
// two clippings, the backgrounds and cloning.
#include "Studio/GUI/Layout.h"

#include "CCDirector.h"
#include "GUI/CCControlExtension/CCScale9Sprite.h"
#include "Studio/GUI/WidgetRenderer.h"
#include "draw_nodes/CCDrawNode.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "kazmath/GL/matrix.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "platform/CCCommon.h"
#include "platform/CCEGLViewProtocol.h"
#include "platform/CCGL.h"
#include "shaders/ColourWritesOff.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Create.h"

#include <string>
#include <unordered_map>

namespace engine::ui {

using engine::extension::CCScale9Sprite;

// A container widget that places its child widgets in a column, a row or relative to each other,
// clips them to its rectangle and draws a colour, gradient or image behind them. Changes to
// children or size set dirty flags; the placement runs later, from sortAllChildren, and the
// scissor rectangle is worked out when a visit asks for it. Backgrounds are added as plain CCNode
// children, so they take no part in the placement. Stencil clipping shares a nesting level across
// the process: a layout raises it, draws its children and lowers it again, so the drawing calls
// have to nest strictly.
ObjectFactory::TInfo Layout::Type("Layout", &Layout::createInstance);

namespace {

// Process-wide: the stencil bits of the view and the current nesting.
int g_layoutStencilBits = -1;
// Counts from 0, with -1 for no stencil clipping in progress. The outermost clipping layout uses
// level 0 and stencil value 1, the one inside it level 1 and value 2.
int g_layoutStencilLevel = -1;
// Whether the view's lack of stencil bits was told.
bool g_layoutStencilToldMissing = false;

} // namespace

int Layout::stencilBits() { return g_layoutStencilBits; }

// Must not run while a layout is being drawn with the stencil, because that visit lowers the level
// again when it ends. The bit count stays at -1 until stencil clipping is next enabled.
void Layout::resetStencilState() {
    g_layoutStencilBits = -1;
    g_layoutStencilLevel = -1;
    g_layoutStencilToldMissing = false;
}

Layout::Layout() { m_WidgetType = WidgetTypeContainer; }

// The stencil node is not a child, so the tree does not free it; this pairs with the retain in
// setClippingEnabled.
Layout::~Layout() {
    if (m_pClippingStencil) {
        m_pClippingStencil->release();
    }
}

Layout* Layout::create() {
    return createInitialised<Layout>([](Layout* layout) { return layout->init(); });
}

CCObject* Layout::createInstance() { return create(); }

// The base call goes to CCNode and past Widget::init, so a step added there does not reach
// layouts. Turning off the fit to content lets the layout keep the size it is given, which starts
// at zero with the anchor in the lower left corner.
bool Layout::init() {
    if (!CCNode::init()) {
        return false;
    }
    initRenderer();
    setBright(true);
    ignoreContentAdaptWithSize(false);
    setSize(CCSize());
    setAnchorPoint(CCPoint());
    return true;
}

// --- children

void Layout::addChild(CCNode* child) { addChild(child, child->getZOrder(), child->getTag()); }

void Layout::addChild(CCNode* child, int zOrder) { addChild(child, zOrder, child->getTag()); }

// The other overloads end here. A widget gets its parameter before it joins the children, so the
// next placement already finds one; a child that is no widget is added but not placed.
void Layout::addChild(CCNode* child, int zOrder, int tag) {
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        supplyTheLayoutParameterLackToChild(widget);
    }
    Widget::addChild(child, zOrder, tag);
    // Just marks the work. Several additions before the next sort cost a single placement.
    m_bDoLayoutDirty = true;
}

void Layout::removeChild(CCNode* child) { removeChild(child, true); }

void Layout::removeChild(CCNode* child, bool cleanup) {
    Widget::removeChild(child, cleanup);
    m_bDoLayoutDirty = true;
}

void Layout::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Layout::removeAllChildrenWithCleanup(bool cleanup) {
    Widget::removeAllChildrenWithCleanup(cleanup);
    m_bDoLayoutDirty = true;
}

// Creates a parameter just where the child has none of the class the current type needs, so
// margins and gravity set beforehand survive.
void Layout::supplyTheLayoutParameterLackToChild(Widget* child) {
    switch (m_eLayoutType) {
    case LAYOUT_LINEAR_VERTICAL:
    case LAYOUT_LINEAR_HORIZONTAL:
        if (!dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter(LAYOUT_PARAMETER_LINEAR))) {
            child->setLayoutParameter(LinearLayoutParameter::create());
        }
        break;
    case LAYOUT_RELATIVE:
        if (!dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE))) {
            child->setLayoutParameter(RelativeLayoutParameter::create());
        }
        break;
    default: break;
    }
}

// Children added under another type may lack the parameter for this one, so they are gone through
// again. Setting the same type once more is not skipped and forces a new placement.
void Layout::setLayoutType(LayoutType type) {
    m_eLayoutType = type;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(m_widgetChildren, child) { supplyTheLayoutParameterLackToChild(static_cast<Widget*>(child)); }
    m_bDoLayoutDirty = true;
}

// A node's visit sorts its children before drawing them, so hooking the placement in here puts it
// ahead of the drawing.
void Layout::sortAllChildren() {
    Widget::sortAllChildren();
    doLayout();
}

void Layout::onEnter() {
    Widget::onEnter();
    // The stencil is not among the children, so the base call does not reach it and the event is
    // passed on by hand.
    if (m_pClippingStencil) {
        m_pClippingStencil->onEnter();
    }
    // The layout may have entered under another parent, where its clipping rectangle in world
    // space is a different one.
    m_bDoLayoutDirty = true;
    m_bClippingRectDirty = true;
}

void Layout::onExit() {
    Widget::onExit();
    if (m_pClippingStencil) {
        m_pClippingStencil->onExit();
    }
}

// Adds the stencil, which a walk over the child list would not find.
void Layout::appendHeldNodes(std::vector<CCNode*>& held) const {
    Widget::appendHeldNodes(held);
    if (m_pClippingStencil) {
        held.push_back(m_pClippingStencil);
    }
}

// The point is tested in the layout's own space, so its scale and rotation are already undone. The
// edges count as inside: with a size of 100 by 50 the point (100, 50) hits and (101, 50) does not.
bool Layout::hitTest(const CCPoint& pt) {
    CCPoint local = convertToNodeSpace(pt);
    return local.x >= 0 && local.x <= m_size.width && local.y >= 0 && local.y <= m_size.height;
}

// --- placement

void Layout::doLayout() {
    if (!m_bDoLayoutDirty) {
        return;
    }
    // With any other type the children keep the positions they were given.
    switch (m_eLayoutType) {
    case LAYOUT_LINEAR_VERTICAL: doLinearVertical(); break;
    case LAYOUT_LINEAR_HORIZONTAL: doLinearHorizontal(); break;
    case LAYOUT_RELATIVE: doRelative(); break;
    default: break;
    }
    m_bDoLayoutDirty = false;
}

// Stacks the children downwards from the top edge, with top as the running upper limit. In a
// layout 100 high, a child 20 high with a centred anchor and a top margin of 5 is put at 100 - 10
// - 5 = 85. Its lower edge is then at 75, and a bottom margin of 3 lets the next child start at
// 72.
void Layout::doLinearVertical() {
    const CCSize& layoutSize = getSize();
    float top = layoutSize.height;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_widgetChildren, object) {
        auto* child = static_cast<Widget*>(object);
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter(LAYOUT_PARAMETER_LINEAR));
        if (!parameter) {
            continue;
        }
        const CCPoint& ap = child->getAnchorPoint();
        const CCSize& cs = child->getSize();
        float x = ap.x * cs.width;
        // The anchor lies (1 - ap.y) of the height below the child's upper edge; this turns the
        // edge into a position.
        float y = top - (1.0f - ap.y) * cs.height;
        switch (parameter->getGravity()) {
        case LINEAR_GRAVITY_RIGHT: x = layoutSize.width - (1.0f - ap.x) * cs.width; break;
        // Centres the child's box whatever its anchor. For a width of 100, a child 40 wide with
        // anchor 0 gets 50 - 20 = 30 and covers 30 to 70.
        case LINEAR_GRAVITY_CENTER_HORIZONTAL: x = layoutSize.width / 2.0f - cs.width * (0.5f - ap.x); break;
        default: break;
        }
        const Margin& m = parameter->getMargin();
        x += m.left;
        y -= m.top;
        child->setPosition(CCPoint(x, y));
        // Reads the edge back from the child, so it has to come after setPosition.
        top = child->getBottomInParent() - m.bottom;
    }
}

// Lays the children out from left to right, with left as the running limit. A first child 40 wide
// with a centred anchor and a left margin of 5 is put at 0 + 20 + 5 = 25. Its right edge is at 45,
// and a right margin of 3 lets the next one start at 48.
void Layout::doLinearHorizontal() {
    const CCSize& layoutSize = getSize();
    float left = 0;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_widgetChildren, object) {
        auto* child = static_cast<Widget*>(object);
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter(LAYOUT_PARAMETER_LINEAR));
        if (!parameter) {
            continue;
        }
        const CCPoint& ap = child->getAnchorPoint();
        const CCSize& cs = child->getSize();
        const Margin& m = parameter->getMargin();
        float x = left + ap.x * cs.width + m.left;
        // Upper edges line up with the layout's top unless the gravity below picks the bottom or
        // the middle.
        float y = layoutSize.height - (1.0f - ap.y) * cs.height;
        switch (parameter->getGravity()) {
        case LINEAR_GRAVITY_BOTTOM: y = ap.y * cs.height; break;
        case LINEAR_GRAVITY_CENTER_VERTICAL: y = layoutSize.height / 2.0f - cs.height * (0.5f - ap.y); break;
        default: break;
        }
        y -= m.top;
        child->setPosition(CCPoint(x, y));
        left = child->getRightInParent() + m.right;
    }
}

// Places children against the layout's edges or against a named sibling. A child waits until its
// sibling has been placed, so the list is gone through repeatedly. If C depends on B and B on A,
// and the list holds C, B, A, the first pass places A, the second B and the third C.
void Layout::doRelative() {
    const CCSize& layoutSize = getSize();
    const float W = layoutSize.width;
    const float H = layoutSize.height;
    int unplaced = static_cast<int>(m_widgetChildren->count());
    // The children by relative name, the first of a name winning (as the
    // search by relative name finds it), looked up once per child and pass.
    std::unordered_map<std::string, Widget*> byName;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_widgetChildren, object) {
        auto* parameter = dynamic_cast<RelativeLayoutParameter*>(
            static_cast<Widget*>(object)->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE));
        if (parameter) {
            // Clears the mark of the previous placement; a stale one would let children align to a
            // sibling that has not moved yet.
            parameter->m_bPut = false;
            byName.emplace(parameter->getRelativeName(), static_cast<Widget*>(object));
        } else {
            --unplaced; // nothing places a child without a relative parameter
        }
    }
    while (unplaced > 0) {
        int placedThisPass = 0;
        CCARRAY_FOREACH(m_widgetChildren, object) {
            auto* child = static_cast<Widget*>(object);
            auto* parameter =
                dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE));
            if (!parameter || parameter->m_bPut) {
                continue;
            }
            const CCPoint& ap = child->getAnchorPoint();
            const CCSize& cs = child->getSize();
            const float w = cs.width;
            const float h = cs.height;
            int align = parameter->getAlign();
            Widget* sibling = nullptr;
            const char* relativeTo = parameter->getRelativeToWidgetName();
            // An empty name counts as no sibling, the same as a name that is not found.
            if (relativeTo && *relativeTo) {
                auto found = byName.find(relativeTo);
                sibling = found != byName.end() ? found->second : nullptr;
            }
            if (align >= 10 && align <= 21 && sibling) {
                auto* siblingParameter =
                    dynamic_cast<RelativeLayoutParameter*>(sibling->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE));
                // The sibling's edges are not settled yet, so the child is left for a later pass.
                // A child that names itself waits here as well, until the loop gives up.
                if (siblingParameter && !siblingParameter->m_bPut) {
                    continue;
                }
            }
            float Ls = 0, Bs = 0, Rs = 0, Ts = 0, ws = 0, hs = 0;
            bool hasSibling = sibling != nullptr;
            if (hasSibling) {
                // Taken after the wait above, so for the alignments from 10 to 21 these edges are
                // the ones of this placement.
                Ls = sibling->getLeftInParent();
                Bs = sibling->getBottomInParent();
                Rs = sibling->getRightInParent();
                Ts = sibling->getTopInParent();
                ws = sibling->getSize().width;
                hs = sibling->getSize().height;
            }
            const Margin& m = parameter->getMargin();
            float x = 0;
            float y = 0;
            // Without its sibling a child of 10-21 starts at (0, 0).
            bool siblingAlign = align >= 10 && align <= 21;
            // The values 0 to 9 use the layout's own box: 0 and 1 top left, 2 top centre, 3 top
            // right, 4 to 6 the same three across the middle, 7 to 9 along the bottom. A margin
            // counts where the child meets an edge and not on a centred axis. With a width of 200,
            // a child 50 wide with anchor 0 is centred at 100 - 25 = 75.
            switch (align) {
            case 0:
            case 1:
                x = ap.x * w + m.left;
                y = H - (1 - ap.y) * h - m.top;
                break;
            case 2:
                x = W / 2 - (0.5f - ap.x) * w;
                y = H - (1 - ap.y) * h - m.top;
                break;
            case 3:
                x = W - (1 - ap.x) * w - m.right;
                y = H - (1 - ap.y) * h - m.top;
                break;
            case 4:
                x = ap.x * w + m.left;
                y = H / 2 - (0.5f - ap.y) * h;
                break;
            case 5:
                x = W / 2 - (0.5f - ap.x) * w;
                y = H / 2 - (0.5f - ap.y) * h;
                break;
            case 6:
                x = W - (1 - ap.x) * w - m.right;
                y = H / 2 - (0.5f - ap.y) * h;
                break;
            case 7:
                x = ap.x * w + m.left;
                y = ap.y * h + m.bottom;
                break;
            case 8:
                x = W / 2 - (0.5f - ap.x) * w;
                y = ap.y * h + m.bottom;
                break;
            case 9:
                x = W - (1 - ap.x) * w - m.right;
                y = ap.y * h + m.bottom;
                break;
            default: break;
            }
            if (siblingAlign) {
                if (hasSibling) {
                    // 10 to 12 sit above the sibling with left edges, centres or right edges in
                    // line; 19 to 21 sit below it in the same order. 13 to 15 sit to its left with
                    // upper edges, centres or lower edges in line, and 16 to 18 do the same on its
                    // right.
                    switch (align) {
                    case 10:
                        x = Ls + ap.x * w;
                        y = Ts + ap.y * h;
                        break;
                    case 11:
                        // Puts the centre of the child over the sibling's centre. A sibling from
                        // 20 to 80 and a child 40 wide with a centred anchor give 20 + 30 + 20 -
                        // 20 = 50.
                        x = Ls + ws / 2 + ap.x * w - w / 2;
                        y = Ts + ap.y * h;
                        break;
                    case 12:
                        x = Rs - (1 - ap.x) * w;
                        y = Ts + ap.y * h;
                        break;
                    case 13:
                        x = Ls - (1 - ap.x) * w;
                        y = Ts - (1 - ap.y) * h;
                        break;
                    case 14:
                        x = Ls - (1 - ap.x) * w;
                        y = Bs + hs / 2 + ap.y * h - h / 2;
                        break;
                    case 15:
                        x = Ls - (1 - ap.x) * w;
                        y = Bs + ap.y * h;
                        break;
                    case 16:
                        x = Rs + ap.x * w;
                        y = Ts - (1 - ap.y) * h;
                        break;
                    case 17:
                        x = Rs + ap.x * w;
                        y = Bs + hs / 2 + ap.y * h - h / 2;
                        break;
                    case 18:
                        x = Rs + ap.x * w;
                        y = Bs + ap.y * h;
                        break;
                    case 19:
                        x = Ls + ap.x * w;
                        y = Bs - (1 - ap.y) * h;
                        break;
                    case 20:
                        x = Ls + ws / 2 + ap.x * w - w / 2;
                        y = Bs - (1 - ap.y) * h;
                        break;
                    // The range test above leaves just 21 for this branch.
                    default:
                        x = Rs - (1 - ap.x) * w;
                        y = Bs - (1 - ap.y) * h;
                        break;
                    }
                }
                // Margins push the child away from the sibling and, on the axis where edges line
                // up, inwards from that edge; a centred axis takes none. Because this stands
                // outside the sibling test, a child whose sibling is missing ends up at its
                // margins counted from (0, 0).
                switch (align) {
                case 10:
                    x += m.left;
                    y += m.bottom;
                    break;
                case 11: y += m.bottom; break;
                case 12:
                    x -= m.right;
                    y += m.bottom;
                    break;
                case 13:
                    x -= m.right;
                    y -= m.top;
                    break;
                case 14: x -= m.right; break;
                case 15:
                    x -= m.right;
                    y += m.bottom;
                    break;
                case 16:
                    x += m.left;
                    y -= m.top;
                    break;
                case 17: x += m.left; break;
                case 18:
                    x += m.left;
                    y += m.bottom;
                    break;
                case 19:
                    x += m.left;
                    y -= m.top;
                    break;
                case 20: y -= m.top; break;
                default:
                    x -= m.right;
                    y -= m.top;
                    break;
                }
            }
            child->setPosition(CCPoint(x, y));
            // Marked at once, so a later child in the same pass can already align to this one.
            parameter->m_bPut = true;
            --unplaced;
            ++placedThisPass;
        }
        // A missing or circular chain of siblings: the rest keep their
        // positions.
        if (placedThisPass == 0) {
            break;
        }
    }
}

// --- size

void Layout::onSizeChanged() {
    Widget::onSizeChanged();
    // Keeps the node's content size equal to the widget's size, as the anchor and the transform
    // are worked out from it.
    setContentSize(m_size);
    setStencilClippingSize(m_size);
    m_bDoLayoutDirty = true;
    m_bClippingRectDirty = true;
    if (m_pBackGroundImage) {
        m_pBackGroundImage->setPosition(CCPoint(m_size.width / 2.0f, m_size.height / 2.0f));
        // Just the nine-slice image is stretched here; a plain sprite is merely centred again.
        if (m_bBackGroundScale9Enabled) {
            if (auto* scale9 = dynamic_cast<CCScale9Sprite*>(m_pBackGroundImage)) {
                scale9->setPreferredSize(m_size);
            }
        }
    }
    if (m_pColorRender) {
        m_pColorRender->setContentSize(m_size);
    }
    if (m_pGradientRender) {
        m_pGradientRender->setContentSize(m_size);
    }
}

// --- clipping

void Layout::setClippingEnabled(bool enabled) {
    // Also guards the reference count: a second enable would overwrite the retained stencil and a
    // second disable would release a null pointer.
    if (enabled == m_bClippingEnabled) {
        return;
    }
    m_bClippingEnabled = enabled;
    if (m_eClippingType != LAYOUT_CLIPPING_STENCIL) {
        return; // only stencil clipping keeps a stencil to make or drop
    }
    if (enabled) {
        // Asks for the bits of the framebuffer bound at this moment. Drawing asks again, and this
        // value serves stencilBits() and the test for the missing-stencil message.
        glGetIntegerv(GL_STENCIL_BITS, &g_layoutStencilBits);
        m_pClippingStencil = CCDrawNode::create();
        // No parent will send the event to the stencil, so a layout that is already running has to
        // do it now.
        if (m_bRunning) {
            m_pClippingStencil->onEnter();
        }
        // The node comes from create() autoreleased and is in no child list; without this it would
        // be gone after the frame.
        m_pClippingStencil->retain();
        // Works only once the flag and the pointer are both set, which is why it comes last.
        setStencilClippingSize(m_size);
    } else {
        if (m_bRunning) {
            m_pClippingStencil->onExit();
        }
        m_pClippingStencil->release();
        m_pClippingStencil = nullptr;
    }
}

// Switches clipping off under the old type and back on under the new one, so that the stencil node
// is dropped and made by the type it belongs to. With clipping off both calls return at once and
// just the type changes.
void Layout::setClippingType(LayoutClippingType type) {
    if (type == m_eClippingType) {
        return;
    }
    bool enabled = m_bClippingEnabled;
    setClippingEnabled(false);
    m_eClippingType = type;
    setClippingEnabled(enabled);
}

void Layout::setStencilClippingSize(const CCSize& size) {
    if (!m_bClippingEnabled || !m_pClippingStencil) {
        return;
    }
    CCPoint rect[4] = {CCPoint(0, 0), CCPoint(size.width, 0), CCPoint(size.width, size.height),
                       CCPoint(0, size.height)};
    ccColor4F green = {0, 1, 0, 1};
    // drawPolygon adds to what the node already holds, so without the clear an older, larger
    // rectangle would still count as inside.
    m_pClippingStencil->clear();
    m_pClippingStencil->drawPolygon(rect, 4, green, 0, green);
}

// A disabled layout is skipped together with its children and backgrounds.
void Layout::visit() {
    if (!m_bEnabled) {
        return;
    }
    if (!m_bClippingEnabled) {
        CCNode::visit();
        return;
    }
    if (m_eClippingType == LAYOUT_CLIPPING_STENCIL) {
        stencilClippingVisit();
    } else {
        scissorClippingVisit();
    }
}

// Gives the layout one stencil bit, sets that bit inside its rectangle and draws the children
// where it and the bits of the outer layouts are set.
void Layout::stencilClippingVisit() {
    // The framebuffer drawn into decides, not the window: a grid's, or a
    // render texture's made without a depth-stencil buffer, has no stencil
    // bits even when the window has them, and draws unclipped as the window
    // without them does.
    const GLint bits = ccGLStencilBits();
    // Told once until resetStencilState, and just when both the current framebuffer and the one
    // asked at enabling lack the bits; a render texture without them in a view that has them stays
    // silent.
    if (bits < 1 && g_layoutStencilBits < 1 && m_pClippingStencil && !g_layoutStencilToldMissing) {
        // Otherwise the children spill out of the view with no word why.
        g_layoutStencilToldMissing = true;
        CCLog("UI: a layout, scroll view or list view clips with the stencil, but the view has no stencil bits: "
              "its children are drawn unclipped; stencil clipping needs `view.stencil = 1`");
    }
    // Each nested layout needs a bit of its own. With 8 bits the levels 0 to 7 fit, and a ninth
    // nested layout draws without a clip of its own but still under the test of the outer ones.
    if (!m_pClippingStencil || !m_pClippingStencil->isVisible() || bits < 1 || g_layoutStencilLevel + 1 >= bits) {
        CCNode::visit();
        return;
    }
    g_layoutStencilLevel++;
    // At level 2 the mask is 4 and maskOrLower is 4 | 3 = 7, that is this bit and the two of the
    // outer layouts.
    const GLint mask = 1 << g_layoutStencilLevel;
    const GLint maskOrLower = mask | (mask - 1);

    // The state is saved because this layout may itself be drawn inside another one, whose stencil
    // test has to go on for the children that follow.
    GLboolean enabledBefore = glIsEnabled(GL_STENCIL_TEST);
    GLuint writeMask = ~0u;
    GLenum func = GL_ALWAYS;
    GLint ref = 0;
    GLuint valueMask = ~0u;
    GLenum fail = GL_KEEP;
    GLenum passDepthFail = GL_KEEP;
    GLenum passDepthPass = GL_KEEP;
    glGetIntegerv(GL_STENCIL_WRITEMASK, reinterpret_cast<GLint*>(&writeMask));
    glGetIntegerv(GL_STENCIL_FUNC, reinterpret_cast<GLint*>(&func));
    glGetIntegerv(GL_STENCIL_REF, &ref);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, reinterpret_cast<GLint*>(&valueMask));
    glGetIntegerv(GL_STENCIL_FAIL, reinterpret_cast<GLint*>(&fail));
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, reinterpret_cast<GLint*>(&passDepthFail));
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, reinterpret_cast<GLint*>(&passDepthPass));
    GLboolean depthWriteMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteMask);
    ColourWritesOff noColour;

    glEnable(GL_STENCIL_TEST);
    // Limits stencil writes to this level's bit, so the clear over the whole screen leaves the
    // outer layouts' bits alone.
    glStencilMask(static_cast<GLuint>(mask));
    glDepthMask(GL_FALSE);
    // Clear this level's bit over the whole screen.
    glStencilFunc(GL_NEVER, mask, static_cast<GLuint>(mask));
    // The test fails for each fragment, so the first operation is the one applied, and it zeroes
    // the bit. This has to come first, since a layout drawn earlier at the same level leaves its
    // bit behind.
    glStencilOp(GL_ZERO, GL_KEEP, GL_KEEP);
    // With both matrices at identity, the rectangle from -1 to 1 covers the whole viewport
    // wherever the layout stands.
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    kmGLLoadIdentity();
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmGLLoadIdentity();
    ccDrawSolidRect(CCPoint(-1, -1), CCPoint(1, 1), ccColor4F{1, 1, 1, 1});
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    // Also leaves modelview as the current matrix mode, which the push and transform() below
    // depend on.
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPopMatrix();
    // Set it inside the layout's rectangle.
    glStencilFunc(GL_NEVER, mask, static_cast<GLuint>(mask));
    // A failing fragment now stores the reference value, which is the mask, and so sets the bit.
    glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
    CCDrawNode* stencil = m_pClippingStencil;
    // Keeps the node alive through its visit even if the layout gives up its own reference
    // meanwhile.
    stencil->retain();
    kmGLPushMatrix();
    // The stencil is no child, so the layout's own transform is applied by hand to bring the
    // polygon to where the children will be drawn.
    transform();
    stencil->visit();
    kmGLPopMatrix();
    stencil->release();
    // Colour and depth writes have to be back before the children are drawn.
    noColour.restore();
    glDepthMask(depthWriteMask);
    // Draw where this bit and every outer one are set.
    glStencilFunc(GL_EQUAL, maskOrLower, static_cast<GLuint>(maskOrLower));
    // The children leave the bits as they are. At level 1 a pixel needs the value 3: one inside
    // this rectangle but outside the outer one holds 2 and is dropped.
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    CCNode::visit();
    glStencilFunc(func, ref, valueMask);
    glStencilOp(fail, passDepthFail, passDepthPass);
    glStencilMask(writeMask);
    if (!enabledBefore) {
        glDisable(GL_STENCIL_TEST);
    }
    // Balances the increment above; a return added between the two would shift the bits used by
    // later layouts.
    g_layoutStencilLevel--;
}

void Layout::scissorClippingVisit() {
    // Comes first because it also decides m_bHandleScissor: the test is switched by a layout with
    // no scissor-clipping layout above it, and a nested one just sets its smaller rectangle.
    CCRect rect = getClippingRect();
    if (m_bHandleScissor) {
        glEnable(GL_SCISSOR_TEST);
    }
    if (CCEGLViewProtocol* view = CCDirector::sharedDirector()->getOpenGLView()) {
        view->setScissorInPoints(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    }
    CCNode::visit();
    if (m_bHandleScissor) {
        glDisable(GL_SCISSOR_TEST);
    }
}

// Returns the kept rectangle until it is marked dirty. A new one is cut to the rectangle of the
// nearest clipping layout above, which in turn was cut to the one above it.
const CCRect& Layout::getClippingRect() {
    if (!m_bClippingRectDirty) {
        return m_clippingRect;
    }
    m_bHandleScissor = true;
    CCPoint world = convertToWorldSpace(CCPoint());
    CCAffineTransform t = nodeToWorldTransform();
    // Brings the size to world units: a width of 100 in a layout shown at scale 2 becomes 200.
    float sw = m_size.width * t.a;
    float sh = m_size.height * t.d;
    m_pClippingParent = nullptr;
    // Goes up through parents as long as they are layouts. The nearest clipping one of either type
    // supplies the limits, but the walk goes on past a stencil one, since a scissor one further up
    // still owns the scissor test.
    for (Layout* parent = dynamic_cast<Layout*>(getParent()); parent;
         parent = dynamic_cast<Layout*>(parent->getParent())) {
        if (parent->isClippingEnabled()) {
            if (!m_pClippingParent) {
                m_pClippingParent = parent;
            }
            if (parent->getClippingType() == LAYOUT_CLIPPING_SCISSOR) {
                m_bHandleScissor = false;
                break;
            }
        }
    }
    const CCPoint& ap = getAnchorPoint();
    if (!m_pClippingParent) {
        m_clippingRect = CCRect(world.x - sw * ap.x, world.y - sh * ap.y, sw, sh);
    } else {
        CCRect p = m_pClippingParent->getClippingRect();
        float x = world.x - sw * ap.x;
        float width = sw;
        if (world.x - p.origin.x < 0) {
            x = p.origin.x;
            width = sw + (world.x - p.origin.x);
        }
        // Cuts off what reaches past the parent's right edge. A layout from 80 to 130 in a parent
        // ending at 100 is 30 over, which leaves a width of 20.
        float overRight = (world.x + sw) - (p.origin.x + p.size.width);
        if (overRight > 0) {
            width -= overRight;
        }
        float y = world.y - sh * ap.y;
        float height = sh;
        float overTop = (world.y + sh) - (p.origin.y + p.size.height);
        if (overTop > 0) {
            height = sh - overTop;
        }
        if (world.y - p.origin.y < 0) {
            y = p.origin.y;
            height += world.y - p.origin.y;
        }
        // A layout wholly outside its parent would come out with a negative side, which OpenGL
        // rejects as a scissor size; zero clips everything away.
        m_clippingRect = CCRect(x, y, width < 0 ? 0 : width, height < 0 ? 0 : height);
    }
    m_bClippingRectDirty = false;
    return m_clippingRect;
}

// --- background colour

CCNode* Layout::getColorRenderer() {
    if (m_pColorRender) {
        return m_pColorRender;
    }
    return m_pGradientRender;
}

void Layout::setBackGroundColorType(LayoutBackGroundColorType type) {
    if (m_colorType == type) {
        return;
    }
    // The old type's layer goes (both, when the old type was none).
    bool dropSolid = m_colorType != LAYOUT_COLOR_GRADIENT;
    bool dropGradient = m_colorType != LAYOUT_COLOR_SOLID;
    if (dropSolid && m_pColorRender) {
        CCNode::removeChild(m_pColorRender, true);
        m_pColorRender = nullptr;
    }
    if (dropGradient && m_pGradientRender) {
        CCNode::removeChild(m_pGradientRender, true);
        m_pGradientRender = nullptr;
    }
    m_colorType = type;
    // A new layer is filled from the stored values, so colours, opacity and direction set before
    // the type still take effect.
    switch (type) {
    case LAYOUT_COLOR_SOLID:
        m_pColorRender = CCLayerColor::create();
        m_pColorRender->setContentSize(m_size);
        m_pColorRender->setOpacity(m_nCOpacity);
        m_pColorRender->setColor(m_cBackGroundColor);
        // Order -2 puts the colour behind the background image at -1, which in turn is behind
        // children from 0 up. Going through CCNode keeps the layer away from the placement.
        CCNode::addChild(m_pColorRender, -2, -1);
        break;
    case LAYOUT_COLOR_GRADIENT:
        m_pGradientRender = CCLayerGradient::create();
        m_pGradientRender->setContentSize(m_size);
        m_pGradientRender->setOpacity(m_nCOpacity);
        m_pGradientRender->setStartColor(m_gStartColor);
        m_pGradientRender->setEndColor(m_gEndColor);
        m_pGradientRender->setVector(m_AlongVector);
        CCNode::addChild(m_pGradientRender, -2, -1);
        break;
    default: break;
    }
}

// Stored even without a layer, for the time when the solid type is chosen.
void Layout::setBackGroundColor(const ccColor3B& color) {
    m_cBackGroundColor = color;
    if (m_pColorRender) {
        m_pColorRender->setColor(color);
    }
}

void Layout::setBackGroundColor(const ccColor3B& startColor, const ccColor3B& endColor) {
    m_gStartColor = startColor;
    m_gEndColor = endColor;
    if (m_pGradientRender) {
        m_pGradientRender->setStartColor(startColor);
        m_pGradientRender->setEndColor(endColor);
    }
}

// One value serves both kinds of colour background, so it carries over when the type changes.
void Layout::setBackGroundColorOpacity(GLubyte opacity) {
    m_nCOpacity = opacity;
    if (m_colorType == LAYOUT_COLOR_SOLID && m_pColorRender) {
        m_pColorRender->setOpacity(opacity);
    } else if (m_colorType == LAYOUT_COLOR_GRADIENT && m_pGradientRender) {
        m_pGradientRender->setOpacity(opacity);
    }
}

void Layout::setBackGroundColorVector(const CCPoint& vector) {
    m_AlongVector = vector;
    if (m_pGradientRender) {
        m_pGradientRender->setVector(vector);
    }
}

// --- background image

void Layout::addBackGroundImage() {
    if (m_bBackGroundScale9Enabled) {
        auto* scale9 = CCScale9Sprite::create();
        scale9->setPreferredSize(m_size);
        m_pBackGroundImage = scale9;
    } else {
        m_pBackGroundImage = CCSprite::create();
    }
    CCNode::addChild(m_pBackGroundImage, -1, -1);
    m_pBackGroundImage->setPosition(CCPoint(m_size.width / 2.0f, m_size.height / 2.0f));
}

void Layout::setBackGroundImage(const char* fileName, TextureResType texType) {
    // An empty name does not take the image away; removeBackGroundImage does that.
    if (!fileName || !*fileName) {
        return; // ignored: no name, no image to load
    }
    if (!m_pBackGroundImage) {
        addBackGroundImage();
    }
    m_strBackGroundImageFileName = fileName;
    m_eBGImageTexType = texType;
    // The widgets' loader: a frame the cache does not hold leaves the image
    // as it was, as a file that cannot be read does.
    renderer::load(m_pBackGroundImage, fileName, texType);
    renderer::setPreferredSize(m_pBackGroundImage, m_size);
    m_backGroundImageTextureSize = m_pBackGroundImage->getContentSize();
    m_pBackGroundImage->setPosition(CCPoint(m_size.width / 2.0f, m_size.height / 2.0f));
    // The node may be a new one that has not yet been given the stored colour and opacity.
    updateRGBAOfBackGround();
}

void Layout::updateRGBAOfBackGround() {
    // The cast of a null image gives null, so colours set before there is an image are merely
    // stored.
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(m_pBackGroundImage)) {
        rgba->setColor(m_backGroundImageColor);
        rgba->setOpacity(m_nBackGroundImageOpacity);
    }
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    if (m_bBackGroundScale9Enabled == enabled) {
        return;
    }
    // A plain sprite cannot become a nine-slice one, so the node is replaced and the same image
    // loaded into it.
    if (m_pBackGroundImage) {
        CCNode::removeChild(m_pBackGroundImage, true);
        m_pBackGroundImage = nullptr;
    }
    m_bBackGroundScale9Enabled = enabled;
    addBackGroundImage();
    // A copy, because setBackGroundImage assigns to this very member and would otherwise be handed
    // a pointer into the string it is changing. With no image chosen the name is empty and the new
    // node stays empty.
    std::string name = m_strBackGroundImageFileName;
    setBackGroundImage(name.c_str(), m_eBGImageTexType);
    // The new node knows nothing of the insets stored earlier, so they are applied again after
    // loading.
    setBackGroundImageCapInsets(m_backGroundImageCapInsets);
}

// With a plain sprite the insets are just remembered until nine-slice is enabled.
void Layout::setBackGroundImageCapInsets(const CCRect& capInsets) {
    m_backGroundImageCapInsets = capInsets;
    if (m_bBackGroundScale9Enabled) {
        if (auto* scale9 = dynamic_cast<CCScale9Sprite*>(m_pBackGroundImage)) {
            scale9->setCapInsets(capInsets);
        }
    }
}

void Layout::removeBackGroundImage() {
    if (!m_pBackGroundImage) {
        return; // ignored: no image to remove
    }
    CCNode::removeChild(m_pBackGroundImage, true);
    m_pBackGroundImage = nullptr;
    // Without this, a later switch of the nine-slice mode would load the removed image again.
    m_strBackGroundImageFileName.clear();
    m_backGroundImageTextureSize = CCSize();
}

void Layout::setBackGroundImageColor(const ccColor3B& color) {
    m_backGroundImageColor = color;
    updateRGBAOfBackGround();
}

void Layout::setBackGroundImageOpacity(GLubyte opacity) {
    m_nBackGroundImageOpacity = opacity;
    updateRGBAOfBackGround();
}

// --- cloning

Widget* Layout::createCloneInstance() { return Layout::create(); }

// The nine-slice mode goes first, since changing it replaces the image node, and the image and its
// insets follow on the final node. Clipping may be enabled before its type is known, because
// setClippingType switches it off and on again around the change.
void Layout::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Layout*>(widget);
    if (!model) {
        return; // ignored: only a widget of the same kind hands on its properties
    }
    setBackGroundImageScale9Enabled(model->m_bBackGroundScale9Enabled);
    setBackGroundImage(model->m_strBackGroundImageFileName.c_str(), model->m_eBGImageTexType);
    setBackGroundImageCapInsets(model->m_backGroundImageCapInsets);
    setBackGroundColorType(model->m_colorType);
    setBackGroundColor(model->m_cBackGroundColor);
    setBackGroundColor(model->m_gStartColor, model->m_gEndColor);
    setBackGroundColorOpacity(model->m_nCOpacity);
    setBackGroundColorVector(model->m_AlongVector);
    setLayoutType(model->m_eLayoutType);
    setClippingEnabled(model->m_bClippingEnabled);
    setClippingType(model->m_eClippingType);
}

} // namespace engine::ui
