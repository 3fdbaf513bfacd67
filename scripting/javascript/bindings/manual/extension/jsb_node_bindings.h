// The bindings' holder on a node (CCNode::setBindingsHolder): the bridge
// objects a node calls through plain pointers live here, retained, for as
// long as the node does, whatever a script does with the node's user
// object. One holder per node, made on first use; each role has its slot
// (control targets, the studio widgets' event listeners by kind).
#pragma once

#include "base_nodes/CCNode.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCObject.h"

namespace jsb {

class NodeBindings : public engine::CCObject {
public:
    ~NodeBindings() override {
        if (m_controlTargets != nullptr) {
            m_controlTargets->release();
        }
        if (m_listeners != nullptr) {
            m_listeners->release();
        }
    }
    // The node's holder, made and attached when it has none.
    static NodeBindings* of(engine::CCNode* node) {
        auto* holder = dynamic_cast<NodeBindings*>(node->getBindingsHolder());
        if (holder == nullptr) {
            holder = new NodeBindings();
            node->setBindingsHolder(holder);
            holder->release();
        }
        return holder;
    }
    // Every control target bridge ever added to the node (retained).
    engine::CCArray* controlTargets() {
        if (m_controlTargets == nullptr) {
            m_controlTargets = new engine::CCArray();
            m_controlTargets->init();
        }
        return m_controlTargets;
    }

    // The node's event listeners (retained), one per kind of event.
    engine::CCDictionary* listeners() {
        if (m_listeners == nullptr) {
            m_listeners = new engine::CCDictionary();
        }
        return m_listeners;
    }

private:
    engine::CCArray* m_controlTargets = nullptr;
    engine::CCDictionary* m_listeners = nullptr;
};

} // namespace jsb
