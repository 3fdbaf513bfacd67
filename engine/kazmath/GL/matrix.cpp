// The model-view, projection and texture matrix stacks. They start lazily so
// that freeing them (when the GL state is invalidated) needs no explicit
// restart: the next call finds identities on top again.
#include "kazmath/GL/matrix.h"

#include <cmath>
#include <vector>

#include "kazmath/vec3.h"
#include "support/Checks.h"

namespace {

// While initialised is true, each stack holds at least one matrix and current points to one of the
// three vectors. The functions below call back() without a check and rely on both.
struct Stacks {
    bool initialised = false;
    std::vector<kmMat4> modelview;
    std::vector<kmMat4> projection;
    std::vector<kmMat4> texture;
    std::vector<kmMat4>* current = nullptr;
};

// Runs its set-up whenever the flag is down, so before first use and again after kmGLFreeAll.
// Reach the stacks only through this function; model-view is the one selected after a start.
Stacks& stacks() {
    static Stacks s;
    if (!s.initialised) {
        kmMat4 identity;
        kmMat4Identity(&identity);
        s.modelview.assign(1, identity);
        s.projection.assign(1, identity);
        s.texture.assign(1, identity);
        s.current = &s.modelview;
        s.initialised = true;
    }
    return s;
}

std::vector<kmMat4>* stackFor(kmGLEnum mode) {
    Stacks& s = stacks();
    switch (mode) {
    case KM_GL_MODELVIEW: return &s.modelview;
    case KM_GL_PROJECTION: return &s.projection;
    case KM_GL_TEXTURE: return &s.texture;
    default: return nullptr;
    }
}

// The reference holds only until the current stack is pushed, popped or freed.
kmMat4& top() { return stacks().current->back(); }

} // namespace

void kmGLMatrixMode(kmGLEnum mode) {
    std::vector<kmMat4>* stack = stackFor(mode);
    CCAssert(stack != nullptr, "Invalid matrix mode specified");
    // Tested again so that a bad mode leaves the selection as it was where the assertion does not
    // stop the program.
    if (stack) {
        stacks().current = stack;
    }
}

void kmGLPushMatrix() {
    std::vector<kmMat4>& stack = *stacks().current;
    kmMat4 copy = stack.back();
    stack.push_back(copy);
}

void kmGLPopMatrix() {
    std::vector<kmMat4>& stack = *stacks().current;
    CCAssert(stack.size() > 1, "Cannot Pop empty matrix stack");
    if (stack.size() > 1) {
        stack.pop_back();
    }
}

void kmGLLoadIdentity() { kmMat4Identity(&top()); }

void kmGLLoadMatrix(const kmMat4* pIn) { kmMat4Assign(&top(), pIn); }

void kmGLMultMatrix(const kmMat4* pIn) {
    kmMat4& m = top();
    // The top is both result and left factor, which works because kmMat4Multiply builds its
    // product in a local.
    kmMat4Multiply(&m, &m, pIn);
}

void kmGLTranslatef(float x, float y, float z) {
    kmMat4 t;
    kmMat4Translation(&t, x, y, z);
    kmGLMultMatrix(&t);
}

void kmGLScalef(float x, float y, float z) {
    kmMat4 s;
    kmMat4Scaling(&s, x, y, z);
    kmGLMultMatrix(&s);
}

// Builds an axis-angle rotation. For 90 degrees about (0, 0, 2) the axis becomes (0, 0, 1), c = 0,
// s = 1 and t = 1, so mat[1] = 1, mat[4] = -1 and mat[10] = 1, up to rounding: the matrix of
// kmMat4RotationZ.
void kmGLRotatef(float angle, float x, float y, float z) {
    kmVec3 axis;
    kmVec3Fill(&axis, x, y, z);
    // The terms below form a rotation only for a unit axis, so callers may pass any length but
    // zero.
    kmVec3Normalize(&axis, &axis);
    float rad = kmDegreesToRadians(angle);
    float c = std::cos(rad);
    float s = std::sin(rad);
    float t = 1.0f - c;
    kmMat4 r;
    kmMat4Identity(&r);
    r.mat[0] = c + axis.x * axis.x * t;
    r.mat[1] = axis.y * axis.x * t + axis.z * s;
    r.mat[2] = axis.z * axis.x * t - axis.y * s;
    r.mat[4] = axis.x * axis.y * t - axis.z * s;
    r.mat[5] = c + axis.y * axis.y * t;
    r.mat[6] = axis.z * axis.y * t + axis.x * s;
    r.mat[8] = axis.x * axis.z * t + axis.y * s;
    r.mat[9] = axis.y * axis.z * t - axis.x * s;
    r.mat[10] = c + axis.z * axis.z * t;
    kmGLMultMatrix(&r);
}

void kmGLGetMatrix(kmGLEnum mode, kmMat4* pOut) {
    std::vector<kmMat4>* stack = stackFor(mode);
    CCAssert(stack != nullptr, "Invalid matrix mode specified");
    if (stack) {
        kmMat4Assign(pOut, &stack->back());
    }
}

void kmGLFreeAll() {
    Stacks& s = stacks();
    // Swapping with an empty temporary gives the memory back, which clear() need not do.
    std::vector<kmMat4>().swap(s.modelview);
    std::vector<kmMat4>().swap(s.projection);
    std::vector<kmMat4>().swap(s.texture);
    // The pointer and the flag go down together: with the flag still up, the next call would use
    // the null pointer.
    s.current = nullptr;
    s.initialised = false;
}
