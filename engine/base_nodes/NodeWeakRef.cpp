// The table of weak references by the node they point at. Empty in most
// runs, so a node's destructor pays one emptiness test.
#include "base_nodes/NodeWeakRef.h"

#include <unordered_map>

namespace engine {

namespace {
// Never destroyed: references held by objects that die at exit still find it.
std::unordered_multimap<const CCNode*, NodeWeakRefBase*>& weakTable() {
    static auto* table = new std::unordered_multimap<const CCNode*, NodeWeakRefBase*>();
    return *table;
}

void unlink(const CCNode* node, NodeWeakRefBase* ref) {
    auto& table = weakTable();
    auto [first, last] = table.equal_range(node);
    for (auto it = first; it != last; ++it) {
        if (it->second == ref) {
            table.erase(it);
            return;
        }
    }
}
} // namespace

NodeWeakRefBase::NodeWeakRefBase(const NodeWeakRefBase& other) { reset(other.m_pNode); }

NodeWeakRefBase& NodeWeakRefBase::operator=(const NodeWeakRefBase& other) {
    reset(other.m_pNode);
    return *this;
}

NodeWeakRefBase::~NodeWeakRefBase() { reset(nullptr); }

void NodeWeakRefBase::reset(CCNode* node) {
    if (node == m_pNode) {
        return;
    }
    if (m_pNode != nullptr) {
        unlink(m_pNode, this);
    }
    m_pNode = node;
    if (node != nullptr) {
        weakTable().emplace(node, this);
    }
}

void NodeWeakRefBase::clearReferencesTo(CCNode* node) {
    auto& table = weakTable();
    if (table.empty()) {
        return;
    }
    auto [first, last] = table.equal_range(node);
    for (auto it = first; it != last; ++it) {
        it->second->m_pNode = nullptr;
    }
    table.erase(first, last);
}

} // namespace engine
