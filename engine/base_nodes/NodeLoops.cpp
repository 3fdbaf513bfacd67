// The reach of a node through its children and held nodes, walked with a
// stack of its own (a deep tree must not take the walker's stack), and the
// refusal's line.
#include "base_nodes/NodeLoops.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "base_nodes/CCNode.h"
#include "cocoa/CCArray.h"
#include "support/Checks.h"
#include "support/Numbers.h"

namespace engine {

namespace {

// Every node is walked once: a tree holds no loop once its links are asked
// for here, but a children array filled by other means (a bone's child
// bones) need not be one.
class ReachWalk {
public:
    explicit ReachWalk(const CCNode* from) : m_seen{from} {}

    void offer(const CCNode* node) {
        if (node && m_seen.insert(node).second) {
            m_stack.push_back(node);
        }
    }
    void offerLinks(const CCNode* node, std::vector<CCNode*>& held) {
        CCArray* children = node->getChildren();
        for (unsigned int i = 0; children && i < children->count(); ++i) {
            offer(dynamic_cast<const CCNode*>(children->objectAtIndex(i)));
        }
        for (CCNode* h : held) {
            offer(h);
        }
    }
    const CCNode* next() {
        if (m_stack.empty()) {
            return nullptr;
        }
        const CCNode* node = m_stack.back();
        m_stack.pop_back();
        return node;
    }

private:
    std::unordered_set<const CCNode*> m_seen;
    std::vector<const CCNode*> m_stack;
};

std::string nodeClassName(const CCNode* node) {
    const char* mangled = typeid(*node).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    std::free(plain);
    // "engine::extension::CCArmature" is a CCArmature to a studio.
    const size_t colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

} // namespace

bool nodeReaches(const CCNode* from, const CCNode* target) {
    if (!from || !target) {
        return false;
    }
    if (from == target) {
        return true;
    }
    std::vector<CCNode*> held;
    from->appendHeldNodes(held);
    if (!from->getChildrenCount() && held.empty()) {
        return false; // a leaf, the usual child: nothing allocated
    }
    ReachWalk walk(from);
    walk.offerLinks(from, held);
    while (const CCNode* node = walk.next()) {
        if (node == target) {
            return true;
        }
        held.clear();
        node->appendHeldNodes(held);
        walk.offerLinks(node, held);
    }
    return false;
}

std::string describeNode(const CCNode* node) {
    if (!node) {
        return "null";
    }
    std::string text = nodeClassName(node);
    char buffer[96];
    if (node->getTag() != kCCNodeTagInvalid) {
        std::snprintf(buffer, sizeof buffer, " (tag %d)", node->getTag());
        text += buffer;
    }
    {
        CLocaleScope c;
        std::snprintf(buffer, sizeof buffer, " at (%g, %g)", static_cast<double>(node->getPosition().x),
                      static_cast<double>(node->getPosition().y));
    }
    return text + buffer;
}

std::string nodeLoopLine(const CCNode* holder, const CCNode* held, const char* operation, const char* heldRole,
                         const char* holderRole, const char* outcome) {
    std::string line = std::string(operation) + ": ";
    if (holder == held) {
        line += "the " + std::string(holderRole) + " " + describeNode(holder) + " cannot be its own " + heldRole;
    } else {
        line += "the " + std::string(heldRole) + " " + describeNode(held) + " leads back to the " + holderRole + " " +
                describeNode(holder) + ", which would be drawn inside itself without end";
    }
    return line + "; " + outcome;
}

bool mayHoldNode(const CCNode* holder, const CCNode* held, const char* operation, const char* heldRole,
                 const char* holderRole, const char* outcome) {
    return !nodeReaches(held, holder) ||
           ccRefuse(nodeLoopLine(holder, held, operation, heldRole, holderRole, outcome).c_str());
}

} // namespace engine
