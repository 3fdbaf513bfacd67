/*
 * Keeps the displays a bone can show and switches between them, one at a time supplying the node
 * to draw. Entries come from the bone data through initDisplayList, or singly through the
 * addDisplay overloads, which fill an entry found or appended by takeOrAppend. A selection by
 * index or name goes through changeDisplayWithIndex, which checks the range and hands the entry to
 * setCurrentDecorativeDisplay; there the collider, the render node with its retain, and the
 * display type change together. The geometry getters and hit tests read that current state.
 */
#include "Studio/Armature/display/CCDisplayManager.h"

#include "CCProtocols.h"
#include "Studio/Armature/CCArmature.h"
#include "Studio/Armature/CCBone.h"
#include "Studio/Armature/display/CCDisplayFactory.h"
#include "Studio/Armature/display/CCSkin.h"
#include "Studio/Armature/physics/CCColliderDetector.h"
#include "Studio/Armature/utils/CCUtilMath.h"
#include "base_nodes/NodeLoops.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "platform/CCCommon.h"
#include "support/Create.h"

namespace engine::extension {

CCDisplayManager* CCDisplayManager::create(CCBone* bone) {
    return createInitialised<CCDisplayManager>([bone](CCDisplayManager* m) { return m->init(bone); });
}

CCDisplayManager::CCDisplayManager()
    : m_pDecoDisplayList(nullptr), m_pDisplayRenderNode(nullptr), m_eDisplayType(kCCDisplayNone),
      m_pCurrentDecoDisplay(nullptr), m_iCurrentDisplayIndex(-1), m_bForceChangeDisplay(false), m_bVisible(true),
      m_pBone(nullptr) {}

// The render node carries its own retain, taken in setCurrentDecorativeDisplay, so releasing the
// list first does not free it while it may still be attached to a parent.
CCDisplayManager::~CCDisplayManager() {
    if (m_pDecoDisplayList) {
        m_pDecoDisplayList->release();
    }
    if (m_pDisplayRenderNode) {
        m_pDisplayRenderNode->removeFromParentAndCleanup(true);
        if (m_pDisplayRenderNode->retainCount() > 0) {
            m_pDisplayRenderNode->release();
        }
    }
}

bool CCDisplayManager::init(CCBone* bone) {
    m_pBone = bone;
    initDisplayList(bone ? bone->getBoneData() : nullptr);
    return true;
}

// Entries follow the order of the bone data, so an index into that data is also an index into the
// list. Without bone data the list is left empty, not null.
void CCDisplayManager::initDisplayList(CCBoneData* boneData) {
    if (m_pDecoDisplayList) {
        m_pDecoDisplayList->release();
    }
    m_pDecoDisplayList = CCArray::create();
    // create() returns an autoreleased array; without this retain it would go when the pool
    // drains.
    m_pDecoDisplayList->retain();
    if (!boneData) {
        return; // ignored: no bone data, no displays
    }
    for (unsigned int i = 0; i < boneData->displays.count(); ++i) {
        auto* displayData = static_cast<CCDisplayData*>(boneData->displays.objectAtIndex(i));
        CCDecorativeDisplay* deco = CCDecorativeDisplay::create();
        // The factory gets only the bone and the entry, so the data has to be on the entry before
        // createDisplay runs.
        deco->setDisplayData(displayData);
        CCDisplayFactory::createDisplay(m_pBone, deco);
        m_pDecoDisplayList->addObject(deco);
    }
}

CCDecorativeDisplay* CCDisplayManager::getDecorativeDisplayByIndex(int index) {
    if (!m_pDecoDisplayList || index < 0 || static_cast<unsigned int>(index) >= m_pDecoDisplayList->count()) {
        return nullptr; // no display at an index outside the list
    }
    return static_cast<CCDecorativeDisplay*>(m_pDecoDisplayList->objectAtIndex(index));
}

// Reuses the entry at an index inside the list, else appends at the end wherever the index
// pointed: with two entries, index 1 gives the second one, while index 7 creates a third at index
// 2.
CCDecorativeDisplay* CCDisplayManager::takeOrAppend(int index) {
    if (!m_pDecoDisplayList) {
        initDisplayList(nullptr);
    }
    if (index >= 0 && static_cast<unsigned int>(index) < m_pDecoDisplayList->count()) {
        return static_cast<CCDecorativeDisplay*>(m_pDecoDisplayList->objectAtIndex(index));
    }
    CCDecorativeDisplay* deco = CCDecorativeDisplay::create();
    m_pDecoDisplayList->addObject(deco);
    return deco;
}

// Shows the current entry again after its content was replaced. changeDisplayWithIndex returns
// early for an index that is already current, so the index is first set to -1 to get past that
// check.
void CCDisplayManager::refreshIfCurrent(int index) {
    if (index == m_iCurrentDisplayIndex) {
        m_iCurrentDisplayIndex = -1;
        changeDisplayWithIndex(index, false);
    }
}

void CCDisplayManager::addDisplay(CCDisplayData* displayData, int index) {
    CCDecorativeDisplay* deco = takeOrAppend(index);
    CCDisplayFactory::addDisplay(m_pBone, deco, displayData);
    refreshIfCurrent(index);
}

// Wraps a ready-made node in an entry, with display data to match its kind: skin, particle system,
// nested armature or other node. The refusal comes before takeOrAppend, so a refused node leaves
// no empty entry behind.
void CCDisplayManager::addDisplay(CCNode* display, int index) {
    // The armature draws every display but a skin in the bone's place.
    if (m_pBone && !dynamic_cast<CCSkin*>(display) &&
        !mayHoldNode(m_pBone, display, "addDisplay", "display", ("bone \"" + m_pBone->getName() + "\"").c_str(),
                     "the display is not added")) {
        return;
    }
    CCDecorativeDisplay* deco = takeOrAppend(index);
    CCDisplayData* displayData = nullptr;
    if (auto* skin = dynamic_cast<CCSkin*>(display)) {
        // The bone goes in before the setSkinData calls below, because setSkinData ends in
        // updateArmatureTransform, which does nothing without a bone.
        skin->setBone(m_pBone);
        auto* spriteData = CCSpriteDisplayData::create();
        spriteData->displayName = skin->getDisplayName();
        displayData = spriteData;
        CCDisplayFactory::initSpriteDisplay(m_pBone, deco, skin->getDisplayName().c_str(), skin);
        // If the entry holds sprite data, the skin takes its offset from there and keeps that
        // placement on the bone.
        auto* own = dynamic_cast<CCSpriteDisplayData*>(deco->getDisplayData());
        if (own) {
            skin->setSkinData(own->skinData);
            spriteData->copy(own);
        } else {
            bool found = false;
            // Otherwise the offset comes from the nearest earlier sprite entry. Starting at count
            // - 2 steps over an entry just appended at count - 1: with three entries in the list,
            // index 1 is tried, then 0.
            for (int i = static_cast<int>(m_pDecoDisplayList->count()) - 2; i >= 0; --i) {
                auto* earlier = static_cast<CCDecorativeDisplay*>(m_pDecoDisplayList->objectAtIndex(i));
                if (auto* sprite = dynamic_cast<CCSpriteDisplayData*>(earlier->getDisplayData())) {
                    skin->setSkinData(sprite->skinData);
                    spriteData->copy(sprite);
                    found = true;
                    break;
                }
            }
            if (!found) {
                skin->setSkinData(CCBaseData());
            }
        }
    } else if (auto* particle = dynamic_cast<CCParticleSystemQuad*>(display)) {
        displayData = CCParticleDisplayData::create();
        particle->removeFromParent();
        if (m_pBone && m_pBone->getArmature()) {
            // setParent records the armature as parent without adding the particle system to its
            // children.
            particle->setParent(m_pBone->getArmature());
        }
    } else if (auto* armature = dynamic_cast<CCArmature*>(display)) {
        auto* armatureData = CCArmatureDisplayData::create();
        armatureData->displayName = armature->getName();
        displayData = armatureData;
        armature->setParentBone(m_pBone);
    } else {
        displayData = CCDisplayData::create();
    }
    // Node and data both have to be on the entry before the refresh, which reads them back when it
    // selects the entry again.
    deco->setDisplay(display);
    deco->setDisplayData(displayData);
    refreshIfCurrent(index);
}

void CCDisplayManager::removeDisplay(int index) {
    if (!m_pDecoDisplayList || index < 0 || static_cast<unsigned int>(index) >= m_pDecoDisplayList->count()) {
        CCLog("armature: removeDisplay(%d) is outside the display list of %u", index,
              m_pDecoDisplayList ? m_pDecoDisplayList->count() : 0u);
        return;
    }
    // The selection is cleared while the list still holds the entry: m_pCurrentDecoDisplay has no
    // retain of its own, and the old entry's collider must still be reachable to be switched off.
    if (index == m_iCurrentDisplayIndex) {
        setCurrentDecorativeDisplay(nullptr);
        m_iCurrentDisplayIndex = -1;
    }
    m_pDecoDisplayList->removeObjectAtIndex(index);
}

// In a list of three, index 2 is the last one accepted, and 3 leaves all state unchanged. For an
// index that is already current the force flag is still stored, but the render node is not
// touched.
void CCDisplayManager::changeDisplayWithIndex(int index, bool force) {
    if (index >= 0 && (!m_pDecoDisplayList || static_cast<unsigned int>(index) >= m_pDecoDisplayList->count())) {
        CCLog("armature: display %d is past the end of the display list of %u", index,
              m_pDecoDisplayList ? m_pDecoDisplayList->count() : 0u);
        return;
    }
    m_bForceChangeDisplay = force;
    if (index == m_iCurrentDisplayIndex) {
        return;
    }
    m_iCurrentDisplayIndex = index;
    if (index >= 0) {
        setCurrentDecorativeDisplay(static_cast<CCDecorativeDisplay*>(m_pDecoDisplayList->objectAtIndex(index)));
    } else if (m_pDisplayRenderNode) {
        setCurrentDecorativeDisplay(nullptr);
    }
}

// The first entry with the name wins, so a later duplicate cannot be reached this way. Entries
// without data are skipped, and with no match the selection and the force flag stay as they were.
void CCDisplayManager::changeDisplayWithName(const char* name, bool force) {
    if (!m_pDecoDisplayList || !name) {
        return; // ignored: a null name, or no display list, names no display
    }
    for (unsigned int i = 0; i < m_pDecoDisplayList->count(); ++i) {
        auto* deco = static_cast<CCDecorativeDisplay*>(m_pDecoDisplayList->objectAtIndex(i));
        if (deco->getDisplayData() && deco->getDisplayData()->displayName == name) {
            changeDisplayWithIndex(static_cast<int>(i), force);
            return;
        }
    }
}

// Swaps the current entry and what depends on it. The new node is retained but not attached to a
// parent here. Null ends with no render node and the type kCCDisplayNone.
void CCDisplayManager::setCurrentDecorativeDisplay(CCDecorativeDisplay* display) {
    // Switching off comes before switching on, so selecting the same entry again leaves its
    // collider active.
    if (m_pCurrentDecoDisplay && m_pCurrentDecoDisplay->getColliderDetector()) {
        m_pCurrentDecoDisplay->getColliderDetector()->setActive(false);
    }
    m_pCurrentDecoDisplay = display;
    if (m_pCurrentDecoDisplay && m_pCurrentDecoDisplay->getColliderDetector()) {
        m_pCurrentDecoDisplay->getColliderDetector()->setActive(true);
    }
    CCNode* displayRenderNode = m_pCurrentDecoDisplay ? m_pCurrentDecoDisplay->getDisplay() : nullptr;
    if (m_pDisplayRenderNode) {
        // The bone's link to a nested armature is cleared before the release below, which may free
        // that armature.
        if (dynamic_cast<CCArmature*>(m_pDisplayRenderNode) && m_pBone) {
            m_pBone->setChildArmature(nullptr);
        }
        m_pDisplayRenderNode->removeFromParentAndCleanup(true);
        m_pDisplayRenderNode->release();
    }
    m_pDisplayRenderNode = displayRenderNode;
    if (m_pDisplayRenderNode) {
        if (auto* armature = dynamic_cast<CCArmature*>(m_pDisplayRenderNode)) {
            if (m_pBone) {
                m_pBone->setChildArmature(armature);
            }
            armature->setParentBone(m_pBone);
        } else if (auto* particle = dynamic_cast<CCParticleSystemQuad*>(m_pDisplayRenderNode)) {
            // A particle system starts over when it is shown instead of resuming where it was.
            particle->resetSystem();
        }
        // The node takes the bone's present colour and opacity, so a display swapped in
        // mid-animation matches at once.
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(m_pDisplayRenderNode); rgba && m_pBone) {
            rgba->setColor(m_pBone->getDisplayedColor());
            rgba->setOpacity(m_pBone->getDisplayedOpacity());
        }
        // Balances the release made at the next switch.
        m_pDisplayRenderNode->retain();
        m_pDisplayRenderNode->setVisible(m_bVisible);
        CCDisplayData* data = m_pCurrentDecoDisplay->getDisplayData();
        m_eDisplayType = data ? data->displayType : kCCDisplayNone;
    } else {
        m_eDisplayType = kCCDisplayNone;
    }
}

void CCDisplayManager::setVisible(bool visible) {
    if (!m_pDisplayRenderNode) {
        return;
    }
    // The flag is kept apart from the node because setCurrentDecorativeDisplay applies it to the
    // next node shown.
    m_bVisible = visible;
    m_pDisplayRenderNode->setVisible(visible);
}

// A hit needs a visible current display whose data says sprite and whose node is a CCSprite, so
// particle systems and nested armatures answer false. The point written to outPoint is not handed
// on.
bool CCDisplayManager::containPoint(CCPoint& point) {
    if (!m_bVisible || m_iCurrentDisplayIndex < 0 || !m_pCurrentDecoDisplay) {
        return false;
    }
    CCDisplayData* data = m_pCurrentDecoDisplay->getDisplayData();
    if (!data || data->displayType != kCCDisplaySprite) {
        return false;
    }
    auto* sprite = dynamic_cast<CCSprite*>(m_pCurrentDecoDisplay->getDisplay());
    if (!sprite) {
        return false;
    }
    CCPoint outPoint;
    return isSpriteContainPoint(sprite, point, outPoint);
}

bool CCDisplayManager::containPoint(float x, float y) {
    CCPoint p(x, y);
    return containPoint(p);
}

// Without a render node this getter and those below answer zeros, so a caller cannot tell an empty
// display from a zero-sized one by the result.
CCSize CCDisplayManager::getContentSize() {
    return m_pDisplayRenderNode ? m_pDisplayRenderNode->getContentSize() : CCSize(0, 0);
}

CCRect CCDisplayManager::getBoundingBox() {
    return m_pDisplayRenderNode ? m_pDisplayRenderNode->boundingBox() : CCRect(0, 0, 0, 0);
}

CCPoint CCDisplayManager::getAnchorPoint() {
    return m_pDisplayRenderNode ? m_pDisplayRenderNode->getAnchorPoint() : CCPoint(0, 0);
}

CCPoint CCDisplayManager::getAnchorPointInPoints() {
    return m_pDisplayRenderNode ? m_pDisplayRenderNode->getAnchorPointInPoints() : CCPoint(0, 0);
}

} // namespace engine::extension
