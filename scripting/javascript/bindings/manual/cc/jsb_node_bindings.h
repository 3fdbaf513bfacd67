// The bindings' holder on a node (CCNode::setBindingsHolder): the bridge
// objects a node calls through plain pointers live here, retained, for as
// long as the node does, whatever a script does with the node's user
// object. One holder per node, made on first use; each role has its slot
// (the control targets, the delegate and data-source bridges, the studio
// widgets' event listeners by kind), so an edit box keeps its delegate
// beside its control targets. In the cc group, which the extension and
// studio groups that fill the slots both link.
#pragma once

#include "base_nodes/CCNode.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCObject.h"

namespace jsb {

class NodeBindings : public engine::CCObject {
public:
    // The delegate and data-source bridges, one retained slot each.
    enum Role { kScrollDelegate, kTableDelegate, kTableDataSource, kEditBoxDelegate, kRoleCount };

    ~NodeBindings() override {
        if (m_controlTargets != nullptr) {
            m_controlTargets->release();
        }
        for (engine::CCObject*& bridge : m_roles) {
            if (bridge != nullptr) {
                bridge->release();
            }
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

    // Keeps bridge in the role's slot (retained), releasing the one there.
    void setRole(Role role, engine::CCObject* bridge) {
        if (bridge != nullptr) {
            bridge->retain();
        }
        if (m_roles[role] != nullptr) {
            m_roles[role]->release();
        }
        m_roles[role] = bridge;
    }
    engine::CCObject* role(Role role) const { return m_roles[role]; }

    // The node's event listeners (retained), one per kind of event.
    engine::CCDictionary* listeners() {
        if (m_listeners == nullptr) {
            m_listeners = new engine::CCDictionary();
        }
        return m_listeners;
    }

private:
    engine::CCArray* m_controlTargets = nullptr;
    engine::CCObject* m_roles[kRoleCount] = {};
    engine::CCDictionary* m_listeners = nullptr;
};

} // namespace jsb
