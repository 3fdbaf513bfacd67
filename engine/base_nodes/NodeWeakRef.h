// NodeWeakRef: a pointer to a node that does not keep it alive and reads
// null from the moment the node is destroyed. For holders that outlive what
// they point at by design (a stored animation and the widgets it moves, a
// reader and the last tree it made): they neither pin the node's memory nor
// touch it once freed. Main thread only, as nodes are.
#pragma once

namespace engine {

class CCNode;

class NodeWeakRefBase {
public:
    NodeWeakRefBase(const NodeWeakRefBase& other);
    NodeWeakRefBase& operator=(const NodeWeakRefBase& other);
    ~NodeWeakRefBase();

    // Called by the node's destructor: every reference to it reads null.
    static void clearReferencesTo(CCNode* node);

protected:
    NodeWeakRefBase() = default;
    explicit NodeWeakRefBase(CCNode* node) { reset(node); }
    void reset(CCNode* node);
    CCNode* node() const { return m_pNode; }

private:
    CCNode* m_pNode = nullptr;
};

template <typename T> class NodeWeakRef : public NodeWeakRefBase {
public:
    NodeWeakRef() = default;
    explicit NodeWeakRef(T* node) : NodeWeakRefBase(node) {}

    void set(T* value) { reset(value); }
    // The node, or null once it was destroyed (or never set).
    T* get() const { return static_cast<T*>(node()); }
};

} // namespace engine
