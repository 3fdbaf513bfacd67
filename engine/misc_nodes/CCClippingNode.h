// CCClippingNode: draws its children only where its stencil node covers the
// screen, or inverted only where it does not. The stencil's drawn pixels
// (optionally only those with alpha above a threshold) mark one bit of the
// GL stencil buffer; nested clipping nodes take the next bit each, so the
// depth of nesting is held to the stencil bits of the framebuffer drawn
// into. Without a stencil buffer (the default view has none: the
// "view.stencil" setting gives one; a grid's framebuffer and a render
// texture's made without a depth-stencil buffer have none either) a
// clipping node draws its children unclipped, as does a node nested past
// the last bit; the first init logs once when the surface it finds has none.
// The mask itself never writes colour.
//
// The stencil is retained but is not a child: it is drawn and told of enter
// and exit by the clipping node, under the clipping node's transform. So a
// stencil that leads back to the clipping node (the node itself, one of its
// ancestors, a clipping node whose stencil is this one) is refused, and the
// stencil before it kept (base_nodes/NodeLoops.h). Main thread only; the
// process-wide layer counter relies on visits not overlapping.
#pragma once

#include "base_nodes/CCNode.h"

namespace engine {

class CCClippingNode : public CCNode {
public:
    CCClippingNode();
    ~CCClippingNode() override;
    CCClippingNode(const CCClippingNode&) = delete;
    CCClippingNode& operator=(const CCClippingNode&) = delete;

    static CCClippingNode* create();
    static CCClippingNode* create(CCNode* stencil);

    bool init() override;
    // Stencil, threshold 1, not inverted. The first init of the process
    // reads the stencil bits of the current surface.
    virtual bool init(CCNode* stencil);

    CCNode* getStencil() const { return m_pStencil; }
    // Retains the new stencil (null allowed); it gets no enter notice. One
    // that leads back to this node is refused (CCRefuse): one line naming
    // both, and the previous stencil stays.
    void setStencil(CCNode* stencil);
    float getAlphaThreshold() const { return m_fAlphaThreshold; }
    void setAlphaThreshold(float alphaThreshold) { m_fAlphaThreshold = alphaThreshold; }
    bool isInverted() const { return m_bInverted; }
    void setInverted(bool inverted) { m_bInverted = inverted; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void visit() override;
    void appendHeldNodes(std::vector<CCNode*>& held) const override;

    // The stencil bits read by the first init (-1 before it); drawing asks
    // the bound framebuffer's (ccGLStencilBits).
    static int stencilBits();
    // Forgets the bits read and the warnings logged, so the next init reads
    // the current surface again (tests that change the surface).
    static void resetStencilState();

private:
    CCNode* m_pStencil;
    float m_fAlphaThreshold;
    bool m_bInverted;
};

} // namespace engine
