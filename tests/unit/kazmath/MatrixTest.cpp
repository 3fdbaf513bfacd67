// The matrix module: products, inverses, projections, look-at and the GL
// matrix stacks with their lazy start after kmGLFreeAll.
#include <gtest/gtest.h>

#include <cmath>

#include "kazmath/kazmath.h"
#include "support/Checks.h"

namespace {

// Each test builds matrices through the library, then compares all sixteen elements or the places
// where chosen points land with values worked out by hand. fromColumns writes expected matrices
// one column after another, so translation sits in elements 12 to 14; it needs exactly 16 values,
// since fewer leave elements unset and more write past the array. expectNear compares elements and
// apply sends a point through a matrix. The Mat4 and Vec3 tests use only local values, while the
// stack tests share state that outlives a test and therefore go through a fixture that resets it.
kmMat4 fromColumns(std::initializer_list<float> values) {
    kmMat4 m;
    int i = 0;
    for (float v : values) {
        m.mat[i++] = v;
    }
    return m;
}

// Element i is column i / 4, row i % 4, so a reported "element 13" is the y translation. Failures
// do not stop the loop, so one run shows every wrong element. A tolerance of 0 demands equal
// values.
void expectNear(const kmMat4& actual, const kmMat4& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.mat[i], expected.mat[i], tolerance) << "element " << i;
    }
}

// The result is already divided by w, which is what lets the projection tests read clip-box
// positions directly. The same vector is input and output, so this also relies on the transform
// allowing that.
kmVec3 apply(const kmMat4& m, float x, float y, float z) {
    kmVec3 v;
    kmVec3Fill(&v, x, y, z);
    kmVec3TransformCoord(&v, &v, &m);
    return v;
}

TEST(Mat4Test, MultiplyIsColumnMajorAndAppliesTheRightFactorFirst) {
    kmMat4 t, s, ts, st;
    kmMat4Translation(&t, 10, 20, 30);
    kmMat4Scaling(&s, 2, 3, 4);
    kmMat4Multiply(&ts, &t, &s);
    kmMat4Multiply(&st, &s, &t);
    // Scale then translate keeps the translation; translate then scale scales it.
    expectNear(ts, fromColumns({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 10, 20, 30, 1}));
    expectNear(st, fromColumns({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 20, 60, 120, 1}));
    // The point is scaled to (2, 3, 4) first and then moved by (10, 20, 30), giving (12, 23, 34).
    kmVec3 p = apply(ts, 1, 1, 1);
    EXPECT_FLOAT_EQ(p.x, 12);
    EXPECT_FLOAT_EQ(p.y, 23);
    EXPECT_FLOAT_EQ(p.z, 34);

    // The output may alias either input.
    kmMat4 a = t;
    kmMat4Multiply(&a, &a, &s);
    expectNear(a, ts);
    kmMat4 b = t;
    kmMat4Multiply(&b, &s, &b);
    expectNear(b, st);
}

TEST(Mat4Test, InverseUndoesTheTransformAndRefusesSingularMatrices) {
    kmMat4 r, t, s, rt, m;
    kmMat4RotationZ(&r, 0.7f);
    kmMat4Translation(&t, -3, 5, 9);
    // The tiny z scale makes the determinant of the combined matrix only 0.5 * 4 * 0.001 = 0.002,
    // which must still count as invertible.
    kmMat4Scaling(&s, 0.5f, 4, 1e-3f);
    kmMat4Multiply(&rt, &r, &t);
    kmMat4Multiply(&m, &rt, &s);
    kmMat4 perspective;
    kmMat4PerspectiveProjection(&perspective, 60, 1.5f, 0.1f, 100);
    for (const kmMat4* input : {&r, &t, &s, &m, &perspective}) {
        kmMat4 inverse, product, identity;
        // A refused inverse leaves its output unwritten, so the test has to stop here rather than
        // multiply by uninitialised elements.
        ASSERT_NE(kmMat4Inverse(&inverse, input), nullptr);
        kmMat4Multiply(&product, input, &inverse);
        expectNear(product, *kmMat4Identity(&identity), 1e-4f);
    }

    kmMat4 singular;
    // A zero y scale flattens every point onto one plane, so no inverse exists.
    kmMat4Scaling(&singular, 1, 0, 1);
    // The sevens are a marker: with tolerance 0 below, a single element written before the refusal
    // would show.
    kmMat4 out = fromColumns({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
    kmMat4 before = out;
    EXPECT_EQ(kmMat4Inverse(&out, &singular), nullptr);
    expectNear(out, before, 0);
}

TEST(Mat4Test, OrthographicProjectionMapsTheBoxOntoClipSpace) {
    kmMat4 p;
    kmMat4OrthographicProjection(&p, 0, 480, 0, 320, -1024, 1024);
    // Each axis is scaled by 2 / extent and shifted so the box is centred. Depth is negated, and
    // its shift is 0 because -1024 and 1024 are symmetric. For x = 120 this gives 120 * 2 / 480 -
    // 1 = -0.5.
    expectNear(p, fromColumns({2.0f / 480, 0, 0, 0, 0, 2.0f / 320, 0, 0, 0, 0, -2.0f / 2048, 0, -1, -1, 0, 1}));
    struct Case {
        float x, y, z, cx, cy, cz;
    } cases[] = {
        {0, 0, 0, -1, -1, 0},
        {480, 320, 0, 1, 1, 0},
        {240, 160, 1024, 0, 0, -1},
        {120, 240, -512, -0.5f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        kmVec3 v = apply(p, c.x, c.y, c.z);
        EXPECT_NEAR(v.x, c.cx, 1e-6f);
        EXPECT_NEAR(v.y, c.cy, 1e-6f);
        EXPECT_NEAR(v.z, c.cz, 1e-6f);
    }
}

TEST(Mat4Test, PerspectiveWithLookAtShowsExactlyTheSizeAtDepthZero) {
    // The director's three-dimensional projection for a 480x320 window.
    const float w = 480, h = 320, zeye = h / 1.1566f;
    kmMat4 projection, view, mvp;
    ASSERT_NE(kmMat4PerspectiveProjection(&projection, 60, w / h, 0.1f, zeye * 2), nullptr);
    // Element 11 copies -z into w and element 15 adds nothing, so the later divide is by the
    // distance in front of the eye.
    EXPECT_FLOAT_EQ(projection.mat[11], -1);
    EXPECT_FLOAT_EQ(projection.mat[15], 0);
    // The angle is the full vertical field of view in degrees, so the y scale is 1 / tan(30
    // degrees), about 1.732. The x scale is that divided by the aspect ratio of 1.5.
    EXPECT_NEAR(projection.mat[5], 1.0f / std::tan(kmPI / 6), 1e-5f);
    EXPECT_NEAR(projection.mat[0], projection.mat[5] / (w / h), 1e-6f);
    kmVec3 eye, center, up;
    kmVec3Fill(&eye, w / 2, h / 2, zeye);
    kmVec3Fill(&center, w / 2, h / 2, 0);
    kmVec3Fill(&up, 0, 1, 0);
    kmMat4LookAt(&view, &eye, &center, &up);
    // The eye looks straight down -z with +y up, so the view has no rotation and is just a move by
    // the negated eye position.
    expectNear(view, fromColumns({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -w / 2, -h / 2, -zeye, 1}));
    // The view must be the right factor, because it has to act on a point before the projection
    // does.
    kmMat4Multiply(&mvp, &projection, &view);
    struct Case {
        float x, y, cx, cy;
    } cases[] = {{0, 0, -1, -1}, {w, h, 1, 1}, {w / 2, h / 2, 0, 0}, {w, 0, 1, -1}};
    for (const Case& c : cases) {
        // At z = 0 the distance to the eye is 320 / 1.1566, about 276.67. The top edge is 160
        // above the centre and lands at 160 * 1.732 / 276.67, about 1.0016.
        kmVec3 v = apply(mvp, c.x, c.y, 0);
        // 1.1566 rounds 2 tan 30 degrees, so the corners land within two
        // thousandths of the clip box.
        EXPECT_NEAR(v.x, c.cx, 2e-3f);
        EXPECT_NEAR(v.y, c.cy, 2e-3f);
    }

    kmMat4 untouched;
    kmMat4Identity(&untouched);
    // Equal near and far planes, a zero aspect ratio and a zero angle would each lead to a
    // division by zero. All three calls must return null, and the identity set beforehand shows
    // that none of them wrote to the output.
    EXPECT_EQ(kmMat4PerspectiveProjection(&untouched, 60, 1, 5, 5), nullptr);
    EXPECT_EQ(kmMat4PerspectiveProjection(&untouched, 60, 0, 1, 5), nullptr);
    EXPECT_EQ(kmMat4PerspectiveProjection(&untouched, 0, 1, 1, 5), nullptr);
    EXPECT_TRUE(kmMat4IsIdentity(&untouched));
}

TEST(Mat4Test, LookAtFromTheSideTurnsTheViewAxes) {
    kmVec3 eye, center, up;
    kmVec3Fill(&eye, 10, 0, 0);
    kmVec3Fill(&center, 0, 0, 0);
    kmVec3Fill(&up, 0, 2, 0); // up need not be a unit vector
    kmMat4 view;
    kmMat4LookAt(&view, &eye, &center, &up);
    // The centre lands 10 units straight ahead (negative z in view space).
    kmVec3 c = apply(view, 0, 0, 0);
    EXPECT_NEAR(c.x, 0, 1e-6f);
    EXPECT_NEAR(c.y, 0, 1e-6f);
    EXPECT_NEAR(c.z, -10, 1e-5f);
    // Facing -x with +y up, world -z is on the viewer's right.
    kmVec3 right = apply(view, 0, 0, -1);
    EXPECT_NEAR(right.x, 1, 1e-6f);
    // The height stays 3, so the length 2 of the up vector does not leak into the view as a scale.
    kmVec3 above = apply(view, 0, 3, 0);
    EXPECT_NEAR(above.y, 3, 1e-6f);
}

TEST(Vec3Test, TransformCoordDividesByWAndNormalizeKeepsZero) {
    kmMat4 m = fromColumns({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 2, 0, 0, 0, 1});
    kmVec3 v = apply(m, 4, 6, 0.5f); // w = 0.5 * 2 + 1 = 2
    EXPECT_FLOAT_EQ(v.x, 2);
    EXPECT_FLOAT_EQ(v.y, 3);
    EXPECT_FLOAT_EQ(v.z, 0.25f);

    kmVec3 zero, out;
    kmVec3Fill(&zero, 0, 0, 0);
    // Dividing by a zero length would give NaN, which equals nothing, so the exact comparisons
    // below would catch it.
    kmVec3Normalize(&out, &zero);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, 0);
    kmVec3 a, b, cross;
    kmVec3Fill(&a, 1, 0, 0);
    kmVec3Fill(&b, 0, 1, 0);
    kmVec3Cross(&cross, &a, &b);
    EXPECT_EQ(cross.z, 1);
    // The squares add up to 9 + 16 + 144 = 169. Fill returns the vector it filled, which allows
    // the nested call.
    EXPECT_FLOAT_EQ(kmVec3Length(kmVec3Fill(&out, 3, 4, 12)), 13);
}

// Freeing before and after each test keeps leftover matrices, extra levels and the current mode
// from reaching the next one.
class MatrixStackTest : public ::testing::Test {
protected:
    void SetUp() override { kmGLFreeAll(); }
    void TearDown() override { kmGLFreeAll(); }

    // Reads the top of the named stack without changing the current mode, so tests can inspect one
    // stack while working on another.
    static kmMat4 get(kmGLEnum mode) {
        kmMat4 m;
        kmGLGetMatrix(mode, &m);
        return m;
    }
};

TEST_F(MatrixStackTest, StacksStartAsIdentitiesAndStartAgainAfterFreeAll) {
    // Nothing has started the stacks since SetUp freed them, so the first read itself must bring
    // them up.
    for (kmGLEnum mode : {KM_GL_MODELVIEW, KM_GL_PROJECTION, KM_GL_TEXTURE}) {
        kmMat4 m = get(mode);
        EXPECT_TRUE(kmMat4IsIdentity(&m));
    }
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLTranslatef(1, 2, 3);
    // The two extra levels and the moved projection top give FreeAll something to discard.
    kmGLPushMatrix();
    kmGLPushMatrix();
    kmGLFreeAll();
    // The mode falls back to model-view and every stack holds one identity.
    kmGLTranslatef(5, 0, 0);
    EXPECT_FLOAT_EQ(get(KM_GL_MODELVIEW).mat[12], 5);
    kmMat4 p = get(KM_GL_PROJECTION);
    EXPECT_TRUE(kmMat4IsIdentity(&p));
}

TEST_F(MatrixStackTest, PushPopAndProductsActOnTheCurrentStackOnly) {
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLTranslatef(10, 20, 0);
    // The push keeps a copy of T(10,20) below the top, which the later pop brings back.
    kmGLPushMatrix();
    kmMat4 s;
    kmMat4Scaling(&s, 2, 2, 1);
    kmGLMultMatrix(&s);
    kmGLTranslatef(1, 1, 0); // top = T(10,20) S(2) T(1,1)
    kmMat4 top = get(KM_GL_MODELVIEW);
    EXPECT_FLOAT_EQ(top.mat[0], 2);
    // New factors go on the right, so the last move is scaled by the ones before it: 10 + 2 * 1 =
    // 12, and likewise 20 + 2 * 1 = 22 for y.
    EXPECT_FLOAT_EQ(top.mat[12], 12);
    EXPECT_FLOAT_EQ(top.mat[13], 22);

    kmGLMatrixMode(KM_GL_PROJECTION);
    // This scale must survive the pop that follows on the model-view stack.
    kmGLScalef(3, 3, 3);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPopMatrix();
    top = get(KM_GL_MODELVIEW);
    EXPECT_FLOAT_EQ(top.mat[0], 1);
    EXPECT_FLOAT_EQ(top.mat[12], 10);
    EXPECT_FLOAT_EQ(get(KM_GL_PROJECTION).mat[0], 3);

    kmGLRotatef(90, 0, 0, 1);
    // The rotation acts first and turns (1, 0, 0) into (0, 1, 0); the restored translation then
    // moves it to (10, 21, 0).
    kmVec3 v = apply(get(KM_GL_MODELVIEW), 1, 0, 0);
    EXPECT_NEAR(v.x, 10, 1e-5f);
    EXPECT_NEAR(v.y, 21, 1e-5f);

    kmMat4 loaded;
    kmMat4Translation(&loaded, 0, 0, -7);
    kmGLLoadMatrix(&loaded);
    EXPECT_FLOAT_EQ(get(KM_GL_MODELVIEW).mat[14], -7);
    kmGLLoadIdentity();
    top = get(KM_GL_MODELVIEW);
    EXPECT_TRUE(kmMat4IsIdentity(&top));
}

TEST_F(MatrixStackTest, PoppingTheLastMatrixOrAnUnknownModeIsRefused) {
    engine::ScriptCallScope scope; // failed checks raise instead of stopping
    kmGLTranslatef(4, 0, 0);
    // The stack holds only its first matrix here. The refusal has to come before anything is
    // removed, so the translation by 4 is still on top afterwards.
    EXPECT_THROW(kmGLPopMatrix(), engine::ScriptError);
    EXPECT_FLOAT_EQ(get(KM_GL_MODELVIEW).mat[12], 4);
    EXPECT_THROW(kmGLMatrixMode(0x1234), engine::ScriptError);
    kmGLTranslatef(1, 0, 0); // still on model-view
    EXPECT_FLOAT_EQ(get(KM_GL_MODELVIEW).mat[12], 5);
}

} // namespace
