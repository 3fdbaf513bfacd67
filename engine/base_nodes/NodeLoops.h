// No node reaches itself. A node's visit and its enter and exit notices
// follow its children and, besides them, the nodes it holds
// (CCNode::appendHeldNodes: a clipping node's stencil, a render texture's
// sprite, a transition's scenes, a bone's displays); a node reached again
// from itself would be drawn and told of its entry without end, until the
// stack runs out. So every link of either kind is asked for here before it
// is made: addChild refuses a child that leads back to its new parent, and
// each holder's setter a node that leads back to the holder.
//
// A held node that is a child elsewhere in the tree, or a child of its own
// holder, closes no loop and stays allowed. Main thread only, as nodes are.
#pragma once

#include <string>

namespace engine {

class CCNode;

// Whether target is from itself or is reached from it through children and
// held nodes. Null reaches nothing.
bool nodeReaches(const CCNode* from, const CCNode* target);

// The node as a studio finds it in its script: its class, its tag when it
// has one, and its position ("CCLayerColor (tag 4) at (10, 20)").
std::string describeNode(const CCNode* node);

// The one line that refuses to put held under holder (through operation,
// such as "setStencil"), naming both: heldRole and holderRole say what each
// would have been ("stencil", "clipping node"), outcome what happens
// instead ("the previous stencil is kept").
std::string nodeLoopLine(const CCNode* holder, const CCNode* held, const char* operation, const char* heldRole,
                         const char* holderRole, const char* outcome);

// Whether held may go under holder; when it would lead back, the refusal
// of a script's misuse (CCRefuse: a script error inside a call from script,
// else one log line) and false. For the holders' setters, which keep what
// they held.
bool mayHoldNode(const CCNode* holder, const CCNode* held, const char* operation, const char* heldRole,
                 const char* holderRole, const char* outcome);

} // namespace engine
