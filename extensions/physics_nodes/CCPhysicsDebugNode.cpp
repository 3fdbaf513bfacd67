// The physics debug node (CCPhysicsDebugNode.h). Colours: a body not in a
// space or asleep grey 0.5, idle past the space's sleep threshold grey
// 0.33, else red, all at alpha 0.5; joints green at 0.5; polygon borders
// at alpha 0.75. A polygon of one or two vertices is drawn as a dot or a
// segment (the polygon primitive needs three).
#include "CCPhysicsDebugNode.h"

#include "support/Create.h"

#include <algorithm>

namespace engine::extension {
namespace {

// Each draw() walks the space's shapes and then its constraints, and two callbacks turn them into
// dots, segments and polygons in the node's own buffer of primitives. A Drawing on draw()'s stack
// carries the node and the space to them through their void pointer. The base class then renders
// the buffer, which is emptied so that the next frame starts from the current positions.
const ccColor4F kJointColor = {0, 1, 0, 0.5f};

CCPoint point(cp61::Vect v) { return CCPoint(v.x, v.y); }

// The null test must come first, as the later calls read the body. Idle time has to exceed the
// threshold: at a threshold of 0.5, a body idle for 0.5 is still red and one idle for 0.6 is grey.
ccColor4F colorOf(cpBody* body, cpSpace* space) {
    if (!body || cp61::cpBodyIsRogue(body) || cp61::cpBodyIsSleeping(body)) {
        return {0.5f, 0.5f, 0.5f, 0.5f};
    }
    if (cp61::bodyIdleTime(body) > cp61::cpSpaceGetSleepTimeThreshold(space)) {
        return {0.33f, 0.33f, 0.33f, 0.5f};
    }
    return {1, 0, 0, 0.5f};
}

struct Drawing {
    CCDrawNode* node;
    cpSpace* space;
};

void drawShape(cpShape* shape, void* data) {
    auto* d = static_cast<Drawing*>(data);
    cpBody* body = cp61::cpShapeGetBody(shape);
    ccColor4F color = colorOf(body, d->space);
    switch (cp61::shapeKind(shape)) {
    case cp61::ShapeKind::Circle: {
        CCPoint center = point(cp61::circleWorldCenter(shape));
        float r = cp61::cpCircleShapeGetRadius(shape);
        cp61::Vect rot = body ? cp61::cpBodyGetRot(body) : cp61::Vect{1, 0};
        // Only the dot is widened to 1; the spoke below keeps the true radius. With centre (10,
        // 20), r 5 and rotation (0, 1) it ends at (10, 25), which makes the spin visible.
        d->node->drawDot(center, std::max(r, 1.0f), color);
        d->node->drawSegment(center, CCPoint(center.x + r * rot.x, center.y + r * rot.y), 1, color);
        break;
    }
    case cp61::ShapeKind::Segment: {
        cp61::Vect a;
        cp61::Vect b;
        cp61::segmentWorldEnds(shape, &a, &b);
        // A segment of radius 0 is drawn with 2, while one of radius 5 keeps its 5.
        d->node->drawSegment(point(a), point(b), std::max(cp61::cpSegmentShapeGetRadius(shape), 2.0f), color);
        break;
    }
    case cp61::ShapeKind::Poly: {
        std::vector<cp61::Vect> verts = cp61::polyWorldVerts(shape);
        std::vector<CCPoint> points;
        points.reserve(verts.size());
        for (cp61::Vect v : verts) {
            points.push_back(point(v));
        }
        if (points.size() >= 3) {
            ccColor4F border = color;
            border.a = 0.75f;
            d->node->drawPolygon(points.data(), static_cast<unsigned>(points.size()), color, 1, border);
        } else if (points.size() == 2) {
            d->node->drawSegment(points[0], points[1], 1, color);
        } else if (points.size() == 1) {
            d->node->drawDot(points[0], 1, color);
        }
        break;
    }
    }
}

void drawConstraint(cpConstraint* c, void* data) {
    auto* node = static_cast<Drawing*>(data)->node;
    cp61::Vect a;
    cp61::Vect b;
    switch (cp61::jointKind(c)) {
    case cp61::JointKind::Pin:
    case cp61::JointKind::Slide:
        cp61::jointWorldAnchors(c, &a, &b);
        node->drawDot(point(a), 3, kJointColor);
        node->drawDot(point(b), 3, kJointColor);
        node->drawSegment(point(a), point(b), 1, kJointColor);
        break;
    case cp61::JointKind::Pivot:
        cp61::jointWorldAnchors(c, &a, &b);
        node->drawDot(point(a), 3, kJointColor);
        node->drawDot(point(b), 3, kJointColor);
        break;
    // The first anchor is fetched but not drawn: the groove's own line stands in its place.
    case cp61::JointKind::Groove: {
        cp61::jointWorldAnchors(c, &a, &b);
        node->drawDot(point(b), 3, kJointColor);
        cp61::Vect ga;
        cp61::Vect gb;
        cp61::grooveWorldEnds(c, &ga, &gb);
        node->drawSegment(point(ga), point(gb), 1, kJointColor);
        break;
    }
    default: break;
    }
}

} // namespace

CCPhysicsDebugNode* CCPhysicsDebugNode::create(cpSpace* space) {
    return createInitialised<CCPhysicsDebugNode>([&](CCPhysicsDebugNode* node) {
        node->CCDrawNode::init();
        node->setSpace(space);
    });
}

void CCPhysicsDebugNode::draw() {
    cpSpace* space = getSpace();
    // Returning here also skips clear(), so primitives already in the node stay buffered until a
    // draw with a space.
    if (!space) {
        return; // a debug node without a space has nothing to draw
    }
    Drawing d{this, space};
    cp61::spaceEachShape(space, drawShape, &d);
    cp61::spaceEachConstraint(space, drawConstraint, &d);
    CCDrawNode::draw();
    // Without this, each frame's primitives would pile up on those of the frames before.
    clear();
}

} // namespace engine::extension
