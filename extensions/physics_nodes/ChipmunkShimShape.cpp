// The shapes of the older physics interface over Chipmunk 7 (see
// ChipmunkShim.h): layers and groups as shape filters, and the geometry
// getters in the older conventions. Chipmunk 7 winds polygons
// counter-clockwise and keeps a polygon as the hull of the points given;
// the older interface wound them clockwise (a box from its bottom-left
// corner up the left side) and kept the points as given, offset. And 7
// turns a segment's direction clockwise for its normal, the older one
// counter-clockwise. Collisions are 7's own, on 7's geometry; only what the
// getters answer follows the older rules.
#include "ChipmunkShimPrivate.h"

#include <cstdlib>
#include <unordered_map>

namespace cp61 {

using namespace shim;

namespace {
void requireShape(cpShape* shape, cpShapeType type, const char* message) {
    require(shape->klass->type == type, message);
}

// Each polygon's vertices as the older interface keeps them, from its make
// to its free.
std::unordered_map<const cpShape*, std::vector<Vect>>& olderVerts() {
    static auto* table = new std::unordered_map<const cpShape*, std::vector<Vect>>();
    return *table;
}

cpShape* keepOlderVerts(cpShape* shape, std::vector<Vect> verts) {
    if (shape) {
        olderVerts()[shape] = std::move(verts);
    }
    return shape;
}

// The older box: (l, b), (l, t), (r, t), (r, b).
std::vector<Vect> olderBox(BB box) { return {{box.l, box.b}, {box.l, box.t}, {box.r, box.t}, {box.r, box.b}}; }

// The polygon's vertices as the older interface gave them; a polygon made
// by other means than the shim's answers with Chipmunk's own.
std::vector<Vect> polyVerts(cpShape* shape) {
    requireShape(shape, CP_POLY_SHAPE, "Shape is not a poly shape.");
    auto it = olderVerts().find(shape);
    if (it != olderVerts().end()) {
        return it->second;
    }
    std::vector<Vect> verts;
    for (int i = 0; i < ::cpPolyShapeGetCount(shape); ++i) {
        verts.push_back(out(::cpPolyShapeGetVert(shape, i)));
    }
    return verts;
}
} // namespace

void shim::wake(cpShape* shape) {
    if (shape->body) {
        ::cpBodyActivate(shape->body);
    }
}

// -- shapes ----------------------------------------------------------------
cpShape* cpCircleShapeNew(cpBody* body, float radius, Vect offset) {
    return ::cpCircleShapeNew(body, radius, in(offset));
}
cpShape* cpSegmentShapeNew(cpBody* body, Vect a, Vect b, float radius) {
    return ::cpSegmentShapeNew(body, in(a), in(b), radius);
}
cpShape* cpPolyShapeNew(cpBody* body, const std::vector<Vect>& verts, Vect offset) {
    require(!verts.empty(), "Polygons need at least one vertex.");
    std::vector<cpVect> v;
    std::vector<Vect> kept;
    v.reserve(verts.size());
    kept.reserve(verts.size());
    for (Vect p : verts) {
        v.push_back(in(p));
        kept.push_back(cpvadd(p, offset));
    }
    return keepOlderVerts(
        ::cpPolyShapeNew(body, static_cast<int>(v.size()), v.data(), ::cpTransformTranslate(in(offset)), 0),
        std::move(kept));
}
cpShape* cpBoxShapeNew(cpBody* body, float width, float height) {
    const float hw = width / 2.0f;
    const float hh = height / 2.0f;
    return keepOlderVerts(::cpBoxShapeNew(body, width, height, 0), olderBox(BB{-hw, -hh, hw, hh}));
}
cpShape* cpBoxShapeNew2(cpBody* body, BB box) {
    return keepOlderVerts(::cpBoxShapeNew2(body, in(box), 0), olderBox(box));
}
void cpShapeDestroy(cpShape* shape) {
    require(!shape->space, "Cannot destroy a shape that is in a space. Remove it first.");
    if (destroyed().insert(shape).second) {
        ::cpShapeDestroy(shape);
    }
}
void cpShapeFree(cpShape* shape) {
    require(!shape->space, "Cannot free a shape that is in a space. Remove it first.");
    notifyFreed(shape, Kind::Shape);
    olderVerts().erase(shape);
    if (destroyed().erase(shape)) {
        std::free(shape);
    } else {
        ::cpShapeFree(shape);
    }
}
BB cpShapeCacheBB(cpShape* shape) { return out(::cpShapeCacheBB(shape)); }
BB cpShapeUpdate(cpShape* shape, Vect pos, Vect rot) {
    return out(::cpShapeUpdate(shape, ::cpTransformNew(rot.x, rot.y, -rot.y, rot.x, pos.x, pos.y)));
}
int cpShapePointQuery(cpShape* shape, Vect p) {
    cpPointQueryInfo info;
    return ::cpShapePointQuery(shape, in(p), &info) < 0.0;
}
BB cpShapeGetBB(cpShape* shape) { return out(shape->bb); }
cpBody* cpShapeGetBody(cpShape* shape) { return shape->body; }
void cpShapeSetBody(cpShape* shape, cpBody* body) {
    require(!shape->space, "You cannot change the body on an active shape. You must remove the shape from the space "
                           "before changing the body.");
    ::cpShapeSetBody(shape, body);
}
uint32_t cpShapeGetCollisionType(cpShape* shape) { return static_cast<uint32_t>(shape->type); }
void cpShapeSetCollisionType(cpShape* shape, uint32_t type) {
    wake(shape);
    shape->type = type;
}
float cpShapeGetElasticity(cpShape* shape) { return static_cast<float>(shape->e); }
void cpShapeSetElasticity(cpShape* shape, float e) { shape->e = e; }
float cpShapeGetFriction(cpShape* shape) { return static_cast<float>(shape->u); }
void cpShapeSetFriction(cpShape* shape, float u) {
    wake(shape);
    shape->u = u;
}
uint32_t cpShapeGetGroup(cpShape* shape) { return static_cast<uint32_t>(shape->filter.group); }
void cpShapeSetGroup(cpShape* shape, uint32_t group) {
    wake(shape);
    shape->filter.group = group;
}
// Layers are both the categories and the mask: two shapes collide when their
// layers share a bit, as before.
uint32_t cpShapeGetLayers(cpShape* shape) { return static_cast<uint32_t>(shape->filter.categories); }
void cpShapeSetLayers(cpShape* shape, uint32_t layers) {
    wake(shape);
    shape->filter.categories = layers;
    shape->filter.mask = layers;
}
int cpShapeGetSensor(cpShape* shape) { return shape->sensor; }
void cpShapeSetSensor(cpShape* shape, int sensor) {
    wake(shape);
    shape->sensor = static_cast<cpBool>(sensor);
}
cpSpace* cpShapeGetSpace(cpShape* shape) { return shape->space; }
Vect cpShapeGetSurfaceVelocity(cpShape* shape) { return out(shape->surfaceV); }
void cpShapeSetSurfaceVelocity(cpShape* shape, Vect v) {
    wake(shape);
    shape->surfaceV = in(v);
}
Vect cpCircleShapeGetOffset(cpShape* shape) {
    requireShape(shape, CP_CIRCLE_SHAPE, "Shape is not a circle shape");
    return out(::cpCircleShapeGetOffset(shape));
}
float cpCircleShapeGetRadius(cpShape* shape) {
    requireShape(shape, CP_CIRCLE_SHAPE, "Shape is not a circle shape");
    return static_cast<float>(::cpCircleShapeGetRadius(shape));
}
Vect cpSegmentShapeGetA(cpShape* shape) {
    requireShape(shape, CP_SEGMENT_SHAPE, "Shape is not a segment shape.");
    return out(::cpSegmentShapeGetA(shape));
}
Vect cpSegmentShapeGetB(cpShape* shape) {
    requireShape(shape, CP_SEGMENT_SHAPE, "Shape is not a segment shape.");
    return out(::cpSegmentShapeGetB(shape));
}
// The direction from a to b turned counter-clockwise, in float arithmetic
// (a segment of no length has a NaN normal, as cpvnormalize gives).
Vect cpSegmentShapeGetNormal(cpShape* shape) {
    requireShape(shape, CP_SEGMENT_SHAPE, "Shape is not a segment shape.");
    return cpvperp(cpvnormalize(cpvsub(out(::cpSegmentShapeGetB(shape)), out(::cpSegmentShapeGetA(shape)))));
}
float cpSegmentShapeGetRadius(cpShape* shape) {
    requireShape(shape, CP_SEGMENT_SHAPE, "Shape is not a segment shape.");
    return static_cast<float>(::cpSegmentShapeGetRadius(shape));
}
void cpSegmentShapeSetNeighbors(cpShape* shape, Vect prev, Vect next) {
    requireShape(shape, CP_SEGMENT_SHAPE, "Shape is not a segment shape.");
    ::cpSegmentShapeSetNeighbors(shape, in(prev), in(next));
}
int cpPolyShapeGetNumVerts(cpShape* shape) { return static_cast<int>(polyVerts(shape).size()); }
Vect cpPolyShapeGetVert(cpShape* shape, int index) {
    const std::vector<Vect> verts = polyVerts(shape);
    require(index >= 0 && static_cast<size_t>(index) < verts.size(), "Index out of range.");
    return verts[static_cast<size_t>(index)];
}

ShapeKind shapeKind(cpShape* shape) {
    switch (shape->klass->type) {
    case CP_CIRCLE_SHAPE: return ShapeKind::Circle;
    case CP_SEGMENT_SHAPE: return ShapeKind::Segment;
    default: return ShapeKind::Poly;
    }
}
Vect circleWorldCenter(cpShape* shape) { return out(reinterpret_cast<cpCircleShape*>(shape)->tc); }
void segmentWorldEnds(cpShape* shape, Vect* a, Vect* b) {
    auto* seg = reinterpret_cast<cpSegmentShape*>(shape);
    *a = out(seg->ta);
    *b = out(seg->tb);
}
std::vector<Vect> polyWorldVerts(cpShape* shape) {
    auto* poly = reinterpret_cast<cpPolyShape*>(shape);
    std::vector<Vect> verts;
    for (int i = 0; i < poly->count; i++) {
        verts.push_back(out(poly->planes[i].v0));
    }
    return verts;
}

} // namespace cp61
