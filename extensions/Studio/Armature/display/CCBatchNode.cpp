/*
 * Draws armature children through atlases shared by texture, and sends the collected quads out
 * when the next armature uses another atlas or the children run out. Adding an armature points its
 * skins at this node's atlases, and removing it points them back at the armature's own. In both
 * cases the armature's batch node is changed first, before the skins bring their quads into the
 * new space.
 */
#include "Studio/Armature/display/CCBatchNode.h"

#include "Studio/Armature/CCArmature.h"
#include "Studio/Armature/display/ArmatureAtlases.h"
#include "Studio/Armature/display/CCDisplayManager.h"
#include "Studio/Armature/display/CCSkin.h"
#include "effects/CCGrid.h"
#include "kazmath/GL/matrix.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/Create.h"
#include "textures/CCTexture2D.h"

namespace engine::extension {

namespace {
// Points every skin of the armature, and of the armatures nested in its
// displays (which share its atlases), at the atlas the function gives for its
// texture, and brings its quad into the space it is now drawn in (the batch
// node's, or the outermost armature's own again).
template <typename AtlasFor> void repointSkins(CCArmature* armature, AtlasFor atlasFor, int depth = 0) {
    // Bounds the recursion, so a chain of nested armatures that loops back on itself still ends.
    if (depth > CCArmature::kMaxNestingDepth) {
        return;
    }
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(armature->getBoneDic(), element) {
        auto* bone = static_cast<CCBone*>(element->getObject());
        CCDisplayManager* manager = bone->getDisplayManager();
        CCArray* list = manager ? manager->getDecorativeDisplayList() : nullptr;
        if (!list) {
            continue;
        }
        // Goes through the whole display list and not just the display being shown, so a skin
        // switched to later already has the right atlas.
        for (unsigned int i = 0; i < list->count(); ++i) {
            auto* deco = static_cast<CCDecorativeDisplay*>(list->objectAtIndex(i));
            if (auto* skin = dynamic_cast<CCSkin*>(deco->getDisplay())) {
                skin->setTextureAtlas(atlasFor(skin->getTexture()));
                skin->updateArmatureTransform();
            } else if (auto* nested = dynamic_cast<CCArmature*>(deco->getDisplay())) {
                repointSkins(nested, atlasFor, depth + 1);
            }
        }
    }
}
} // namespace

CCBatchNode* CCBatchNode::create() {
    return createInitialised<CCBatchNode>([](CCBatchNode* b) { return b->init(); });
}

CCBatchNode::CCBatchNode() : m_pAtlas(nullptr), m_pTextureAtlasDic(nullptr) {}

CCBatchNode::~CCBatchNode() {
    if (m_pTextureAtlasDic) {
        m_pTextureAtlasDic->release();
    }
}

bool CCBatchNode::init() {
    const bool ok = CCNode::init();
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    // A repeated init releases the dictionary of the earlier call before a new one replaces it.
    if (m_pTextureAtlasDic) {
        m_pTextureAtlasDic->release();
    }
    m_pTextureAtlasDic = new CCDictionary();
    return ok;
}

void CCBatchNode::addChild(CCNode* child) { CCNode::addChild(child); }

void CCBatchNode::addChild(CCNode* child, int zOrder) { CCNode::addChild(child, zOrder); }

void CCBatchNode::addChild(CCNode* child, int zOrder, int tag) {
    CCNode::addChild(child, zOrder, tag);
    if (auto* armature = dynamic_cast<CCArmature*>(child)) {
        armature->setBatchNode(this);
        repointSkins(armature, [this](CCTexture2D* texture) { return getTexureAtlasWithTexture(texture); });
    }
}

void CCBatchNode::removeChild(CCNode* child, bool cleanup) {
    // The skins are turned back before the base removal, which may release the last reference to
    // the armature.
    if (auto* armature = dynamic_cast<CCArmature*>(child)) {
        armature->setBatchNode(nullptr);
        repointSkins(armature,
                     [armature](CCTexture2D* texture) { return armature->getTexureAtlasWithTexture(texture); });
    }
    CCNode::removeChild(child, cleanup);
}

CCTextureAtlas* CCBatchNode::getTexureAtlasWithTexture(CCTexture2D* texture) {
    return atlasForTexture(m_pTextureAtlasDic, texture);
}

// The children are visited from draw, where the flushing between atlases takes place.
void CCBatchNode::visit() { visitSelfOnly(); }

void CCBatchNode::draw() {
    ccGLEnable(m_eGLServerState);
    if (getShaderProgram()) {
        getShaderProgram()->use();
        getShaderProgram()->setUniformsForBuiltins();
    }
    // Starting without an atlas keeps the first armature from flushing quads left in the atlas of
    // an earlier draw.
    m_pAtlas = nullptr;
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->count(); ++i) {
        auto* node = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        if (!node) {
            break;
        }
        if (auto* armature = dynamic_cast<CCArmature*>(node)) {
            // For armatures with atlases A, A, B, the first two share one drawQuads, issued when B
            // comes up; B's quads go out after the loop.
            if (m_pAtlas && m_pAtlas != armature->getTextureAtlas()) {
                m_pAtlas->drawQuads();
                // Emptied once drawn, or the next flush of this atlas would draw the same quads
                // again.
                m_pAtlas->removeAllQuads();
            }
            armature->visit();
            m_pAtlas = armature->getTextureAtlas();
        } else {
            node->visit();
        }
    }
    if (m_pAtlas) {
        m_pAtlas->drawQuads();
        m_pAtlas->removeAllQuads();
    }
}

} // namespace engine::extension
