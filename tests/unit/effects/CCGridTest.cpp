// The grids: vertex and tile layouts, texture sizes, reuse and flipping;
// drawing through an undistorted grid against drawing without one, a moved
// tile, the GL state a capture gives back, grids without geometry and grids
// past 16-bit indices; and the refused misuses, which touch nothing.
#include "GridTestSupport.h"

#include "unit/sprite_nodes/SpriteTestSupport.h"

#include "CCCamera.h"
#include "base_nodes/CCNode.h"
#include "effects/CCGrid.h"
#include "kazmath/mat4.h"
#include "kazmath/vec3.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "textures/CCTextureAtlas.h"

#include <cmath>
#include <limits>

using namespace engine;
using namespace engine::test;

namespace {

// Exact comparison, which the tests can afford because the expected coordinates are whole numbers
// that a float holds exactly.
void expectVertex(const ccVertex3F& v, float x, float y, float z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

// Reads through indexAt, so a test can compare indices without caring whether the grid stores them
// in 16 or 32 bits.
std::vector<unsigned int> indicesOf(CCGridBase* grid) {
    std::vector<unsigned int> out;
    for (size_t i = 0; i < grid->indexCount(); ++i) {
        out.push_back(grid->indexAt(i));
    }
    return out;
}

// A bitwise comparison of twelve floats with no padding between them. It is stricter than ==, as
// it would tell 0 from -0.
bool sameQuad(const ccQuad3& a, const ccQuad3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// --- Layouts ----------------------------------------------------------------------

TEST_F(GridRenderTest, OneCellGridsHaveTheirFourPointsAndSixIndices) {
    // Content 200 x 300 in a 256 x 512 texture.
    CCTexture2D* texture = blankTexture(256, 512, 200, 300);
    CCGrid3D* mesh = CCGrid3D::create(CCSize(1, 1), texture, false);
    ASSERT_NE(mesh, nullptr);
    // With a single cell the step is the whole content, 200 x 300, and not the larger texture.
    EXPECT_EQ(mesh->getStep().x, 200);
    EXPECT_EQ(mesh->getStep().y, 300);
    // Stored column by column: 0 (0, 0), 1 (0, step.y), 2 (step.x, 0), 3 (step.x, step.y).
    const float u[4] = {0, 0, 200.0f / 256, 200.0f / 256};
    const float v[4] = {0, 300.0f / 512, 0, 300.0f / 512};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(mesh->texCoordAt(i).u, u[i]) << i;
        EXPECT_EQ(mesh->texCoordAt(i).v, v[i]) << i;
    }
    expectVertex(mesh->vertex(CCPoint(0, 1)), 0, 300, 0);
    expectVertex(mesh->vertex(CCPoint(1, 0)), 200, 0, 0);
    // With a at the lower left, b lower right, c upper right and d upper left, a cell is the
    // triangles a b d and b c d. Here a, b, c and d are points 0, 2, 3 and 1.
    EXPECT_EQ(indicesOf(mesh), (std::vector<unsigned int>{0, 2, 1, 2, 3, 1}));
    EXPECT_EQ(mesh->indexType(), static_cast<GLenum>(GL_UNSIGNED_SHORT));
    // A new grid is off and has no reuse pending, so a test that wants it to draw has to switch it
    // on.
    EXPECT_FALSE(mesh->isActive());
    EXPECT_EQ(mesh->getReuseGrid(), 0);

    CCTiledGrid3D* tiles = CCTiledGrid3D::create(CCSize(1, 1), texture, false);
    ASSERT_NE(tiles, nullptr);
    // The corners of a tile are stored as bl, br, tl, tr, numbered 0 to 3, which is what the index
    // list below refers to.
    ccQuad3 q = tiles->tile(CCPoint(0, 0));
    expectVertex(q.bl, 0, 0, 0);
    expectVertex(q.br, 200, 0, 0);
    expectVertex(q.tl, 0, 300, 0);
    expectVertex(q.tr, 200, 300, 0);
    // The layout fills the original and the current tiles alike; they differ only once a tile is
    // set.
    EXPECT_TRUE(sameQuad(q, tiles->originalTile(CCPoint(0, 0))));
    EXPECT_EQ(indicesOf(tiles), (std::vector<unsigned int>{0, 1, 2, 1, 2, 3}));
}

TEST_F(GridRenderTest, TwoByThreeGridsStoreColumnByColumn) {
    CCTexture2D* texture = blankTexture(256, 512, 200, 300);
    CCGrid3D* mesh = CCGrid3D::create(CCSize(2, 3), texture, false);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getStep().x, 100);
    EXPECT_EQ(mesh->getStep().y, 100);
    // The top-right point (w, h) is number w(h + 1) + h = 11.
    EXPECT_EQ(mesh->texCoordAt(11).u, 200.0f / 256);
    EXPECT_EQ(mesh->texCoordAt(11).v, 300.0f / 512);
    expectVertex(mesh->vertex(CCPoint(2, 3)), 200, 300, 0);
    std::vector<unsigned int> indices = indicesOf(mesh);
    // Six cells with six indices each. Points are numbered column by column but cells row by row,
    // so cell (1, 2) is number 5 and its indices start at 30. Point (x, y) is number 4x + y, which
    // makes the cell's lower left corner (1, 2) number 6.
    ASSERT_EQ(indices.size(), 36u);
    // Cell (1, 2) is number 2 * 2 + 1: a = 6, b = 10, c = 11, d = 7.
    EXPECT_EQ(std::vector<unsigned int>(indices.begin() + 30, indices.begin() + 36),
              (std::vector<unsigned int>{6, 10, 7, 10, 11, 7}));

    CCTiledGrid3D* tiles = CCTiledGrid3D::create(CCSize(2, 3), texture, false);
    ASSERT_NE(tiles, nullptr);
    // Tile (1, 0) is the fourth quad, number 1 x 3 + 0.
    EXPECT_EQ(tiles->texCoordAt(3, 0).u, 100.0f / 256);
    EXPECT_EQ(tiles->texCoordAt(3, 0).v, 0.0f);
    // Corner 3 is the tile's upper right, one step further in both directions than corner 0.
    EXPECT_EQ(tiles->texCoordAt(3, 3).u, 200.0f / 256);
    EXPECT_EQ(tiles->texCoordAt(3, 3).v, 100.0f / 512);
    ccQuad3 q = tiles->tile(CCPoint(1, 0));
    expectVertex(q.bl, 100, 0, 0);
    expectVertex(q.tr, 200, 100, 0);
    // Tiles share no corners. Tile 3 owns corners 12 to 15, and with six indices per tile its own
    // start at 18.
    std::vector<unsigned int> tileIndices = indicesOf(tiles);
    ASSERT_EQ(tileIndices.size(), 36u);
    EXPECT_EQ(std::vector<unsigned int>(tileIndices.begin() + 18, tileIndices.begin() + 24),
              (std::vector<unsigned int>{12, 13, 14, 13, 14, 15}));
}

TEST_F(GridRenderTest, TheOwnTextureHasTheWindowsSizeRoundedUpToPowersOfTwo) {
    struct Case {
        int w, h;
        unsigned int pixelsW, pixelsH;
    } cases[] = {{1136, 640, 2048, 1024}, {1024, 768, 1024, 1024}, {60, 40, 64, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        // Set before the grids are made: without a texture argument a grid sizes its own texture
        // from the current window.
        window(c.w, c.h);
        // The casts give both grids one element type, which the braced list needs for the loop.
        for (CCGridBase* grid : {static_cast<CCGridBase*>(CCGrid3D::create(CCSize(10, 8))),
                                 static_cast<CCGridBase*>(CCTiledGrid3D::create(CCSize(10, 8)))}) {
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->getTexture()->getPixelsWide(), c.pixelsW);
            EXPECT_EQ(grid->getTexture()->getPixelsHigh(), c.pixelsH);
            // The content keeps the window's exact size inside the rounded-up texture, and the
            // step is taken from the content: 1136 / 10, not 2048 / 10.
            EXPECT_EQ(grid->getTexture()->getContentSizeInPixels().width, c.w);
            EXPECT_EQ(grid->getTexture()->getContentSizeInPixels().height, c.h);
            EXPECT_EQ(grid->getStep().x, static_cast<float>(c.w) / 10);
            EXPECT_EQ(grid->getStep().y, static_cast<float>(c.h) / 8);
            EXPECT_FALSE(grid->isTextureFlipped());
        }
    }
}

TEST_F(GridRenderTest, ReuseCopiesTheCurrentGeometryOnlyWhileCounted) {
    CCTexture2D* texture = blankTexture(128, 128, 100, 100);
    CCGrid3D* mesh = CCGrid3D::create(CCSize(2, 2), texture, false);
    CCTiledGrid3D* tiles = CCTiledGrid3D::create(CCSize(2, 2), texture, false);
    ASSERT_TRUE(mesh && tiles);
    // Twelve different numbers, so a swapped corner or coordinate would show in the comparison.
    const ccQuad3 moved{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    mesh->setVertex(CCPoint(1, 1), vertex3(7, 8, 9));
    tiles->setTile(CCPoint(1, 1), moved);

    // The count is still 0, so these calls copy nothing: the originals stay at the layout's 50, 50
    // and the count does not drop below zero.
    mesh->reuse();
    tiles->reuse();
    expectVertex(mesh->originalVertex(CCPoint(1, 1)), 50, 50, 0);
    expectVertex(tiles->originalTile(CCPoint(1, 1)).bl, 50, 50, 0);
    EXPECT_EQ(mesh->getReuseGrid(), 0);

    // With the count at 2, one call copies the current geometry over the original and uses up one,
    // leaving 1.
    mesh->setReuseGrid(2);
    tiles->setReuseGrid(2);
    mesh->reuse();
    tiles->reuse();
    expectVertex(mesh->originalVertex(CCPoint(1, 1)), 7, 8, 9);
    EXPECT_TRUE(sameQuad(tiles->originalTile(CCPoint(1, 1)), moved));
    EXPECT_EQ(mesh->getReuseGrid(), 1);
    EXPECT_EQ(tiles->getReuseGrid(), 1);
}

TEST_F(GridRenderTest, FlippingRebuildsTheArraysOnlyWhenTheFlagChanges) {
    CCTexture2D* texture = blankTexture(128, 256, 100, 200);
    CCGrid3D* mesh = CCGrid3D::create(CCSize(2, 2), texture, false);
    CCTiledGrid3D* tiles = CCTiledGrid3D::create(CCSize(2, 2), texture, false);
    ASSERT_TRUE(mesh && tiles);
    mesh->setVertex(CCPoint(1, 1), vertex3(7, 8, 9));
    tiles->setTile(CCPoint(1, 1), ccQuad3{});
    // Carries the edited vertex into the original array too, so the flip below can show that both
    // arrays are rebuilt.
    mesh->setReuseGrid(1);
    mesh->reuse();

    // Setting the flag to the value it has rebuilds nothing, so the edited vertex and the zeroed
    // tile survive.
    mesh->setTextureFlipped(false);
    tiles->setTextureFlipped(false);
    expectVertex(mesh->vertex(CCPoint(1, 1)), 7, 8, 9);
    expectVertex(tiles->tile(CCPoint(1, 1)).tr, 0, 0, 0);

    // A real change lays the grid out anew, and edits made before it are lost: point (1, 1) is
    // back at 50, 100 in both arrays.
    mesh->setTextureFlipped(true);
    tiles->setTextureFlipped(true);
    EXPECT_TRUE(mesh->isTextureFlipped());
    expectVertex(mesh->vertex(CCPoint(1, 1)), 50, 100, 0);
    expectVertex(mesh->originalVertex(CCPoint(1, 1)), 50, 100, 0);
    expectVertex(tiles->tile(CCPoint(1, 1)).tr, 100, 200, 0);
    // v = (content height - y) / texture height.
    EXPECT_EQ(mesh->texCoordAt(0).v, 200.0f / 256);
    // Point 4 is (1, 1), as each column has three points. It lies at y = 100, so v is (200 - 100)
    // / 256. Point 0 at the bottom gets 200 / 256, the top of the content.
    EXPECT_EQ(mesh->texCoordAt(4).v, 100.0f / 256);
    EXPECT_EQ(tiles->texCoordAt(0, 0).v, 200.0f / 256);
    EXPECT_EQ(tiles->texCoordAt(0, 2).v, 100.0f / 256);
}

TEST_F(GridRenderTest, SwitchingOffReappliesTheDirectorsProjection) {
    window(40, 30);
    CCGrid3D* mesh = CCGrid3D::create(CCSize(2, 2));
    ASSERT_NE(mesh, nullptr);
    kmMat4 expected;
    // Taken before the matrix is spoilt. The identity and the odd viewport below stand in for
    // whatever a capture may leave behind.
    kmGLGetMatrix(KM_GL_PROJECTION, &expected);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    glViewport(1, 2, 3, 4);
    // Also for a grid that was never on.
    mesh->setActive(false);
    kmMat4 after;
    kmGLGetMatrix(KM_GL_PROJECTION, &after);
    // Bitwise equality is fair here because the projection is computed again from the same window
    // size.
    EXPECT_EQ(std::memcmp(&after, &expected, sizeof after), 0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 40);
    EXPECT_EQ(viewport[3], 30);
}

// --- Drawing ------------------------------------------------------------------------

// A picture with detail everywhere: a gradient sprite across the window
// and a smaller, rotated one over it.
CCNode* makePicture(int w, int h) {
    CCNode* root = CCNode::create();
    // One texel for each window pixel. Red follows x, green follows y and blue mixes both, so a
    // picture shifted by even one pixel gives different colours.
    CCTexture2D* gradient = textureFromPixels(w, h, [&](int x, int y) {
        return Pixel{static_cast<uint8_t>(x * 255 / w), static_cast<uint8_t>(y * 255 / h),
                     static_cast<uint8_t>((x * 7 + y * 13) % 256), 255};
    });
    CCSprite* back = CCSprite::createWithTexture(gradient);
    // With the anchor at its lower left corner and the position at the origin, the sprite covers
    // the window exactly.
    back->setAnchorPoint(CCPoint(0, 0));
    root->addChild(back);
    CCTexture2D* block = textureFromPixels(8, 8, [](int x, int y) {
        return (x + y) % 2 ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 255, 255};
    });
    CCSprite* front = CCSprite::createWithTexture(block);
    front->setPosition(CCPoint(w * 0.6f, h * 0.4f));
    front->setRotation(30);
    root->addChild(front);
    return root;
}

// Clears to transparent, applies the 2D projection, visits the node and reads the target back.
// Every picture therefore starts from the same state, whatever the previous test step did to the
// projection.
std::vector<uint8_t> render(CCNode* node, OffscreenTarget& target) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    CCDirector::sharedDirector()->setProjection(kCCDirectorProjection2D);
    node->visit();
    return target.pixels();
}

TEST_F(GridRenderTest, AnUndistortedGridDrawsWhatNoGridDraws) {
    const int w = 60;
    const int h = 44;
    window(w, h);
    OffscreenTarget target(w, h);
    ASSERT_TRUE(target.complete());
    CCNode* picture = makePicture(w, h);
    // The reference has to be taken before the first grid is attached.
    const std::vector<uint8_t> plain = render(picture, target);

    // The last size does not divide the 60 x 44 window evenly, so its cell edges fall between
    // whole pixels; the first two have whole steps.
    const CCSize sizes[] = {CCSize(1, 1), CCSize(3, 2), CCSize(7, 5)};
    for (const CCSize& size : sizes) {
        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE(testing::Message() << (kind ? "tiled " : "3D ") << size.width << "x" << size.height);
            CCGridBase* grid = kind ? static_cast<CCGridBase*>(CCTiledGrid3D::create(size))
                                    : static_cast<CCGridBase*>(CCGrid3D::create(size));
            ASSERT_NE(grid, nullptr);
            // Needed because a new grid is off.
            grid->setActive(true);
            picture->setGrid(grid);
            const unsigned int drawsBefore = g_uNumberOfDraws;
            std::vector<uint8_t> through = render(picture, target);
            EXPECT_EQ(g_uNumberOfDraws - drawsBefore, 3u) << "two sprites and one grid draw";
            // Going through the grid's texture may round a channel by 1, so that much difference
            // is allowed.
            EXPECT_TRUE(imagesNear(through, plain, w, h, 1, "grid-undistorted"));
        }
    }
    // Passing null detaches the grid.
    picture->setGrid(nullptr);
    EXPECT_EQ(picture->getGrid(), nullptr);
}

TEST_F(GridRenderTest, AMovedTileMovesItsPartOfThePictureByExactlyItsOffset) {
    const int w = 64;
    const int h = 48;
    window(w, h);
    OffscreenTarget target(w, h);
    CCNode* picture = makePicture(w, h);
    const std::vector<uint8_t> plain = render(picture, target);

    // 4 x 3 tiles over 64 x 48 give tiles of 16 x 16.
    CCTiledGrid3D* tiles = CCTiledGrid3D::create(CCSize(4, 3));
    ASSERT_NE(tiles, nullptr);
    tiles->setActive(true);
    picture->setGrid(tiles);
    // Tile (1, 1) covers x 16..32, y 16..32; moved by (-5, -3), over tiles
    // drawn before it (tiles are drawn column by column).
    ccQuad3 q = tiles->originalTile(CCPoint(1, 1));
    // All four corners shift by the same amount, so the tile keeps its size and its texels are not
    // scaled.
    for (ccVertex3F* c : {&q.bl, &q.br, &q.tl, &q.tr}) {
        c->x -= 5;
        c->y -= 3;
    }
    tiles->setTile(CCPoint(1, 1), q);
    const std::vector<uint8_t> moved = render(picture, target);
    // Pixels are stored row after row with four bytes each, so pixel (x, y) starts at byte (y * w
    // + x) * 4.
    auto at = [&](const std::vector<uint8_t>& image, int x, int y) {
        const uint8_t* p = &image[(static_cast<size_t>(y) * w + x) * 4];
        return Pixel{p[0], p[1], p[2], p[3]};
    };
    int compared = 0;
    // The offset is whole, so every pixel of the tile lands on another pixel's centre and can be
    // compared one to one. The tile is number 1 * 3 + 1 = 4 and overlaps tiles 0, 1 and 3, which
    // are drawn before it and so do not cover it.
    for (int y = 16; y < 32; ++y) {
        for (int x = 16; x < 32; ++x) {
            ASSERT_TRUE(pixelNear(at(moved, x - 5, y - 3), at(plain, x, y), 1)) << x << "," << y;
            ++compared;
        }
    }
    // Guards against loops that compare nothing: 16 x 16 pixels.
    EXPECT_EQ(compared, 256);
    // What the tile left behind shows nothing; the other tiles are in place.
    EXPECT_EQ(at(moved, 30, 30), (Pixel{0, 0, 0, 0}));
    // Tiles (2, 2) and (0, 0) hold these two pixels. The moved tile starts at (11, 13), so it does
    // not reach (5, 5).
    EXPECT_TRUE(pixelNear(at(moved, 40, 40), at(plain, 40, 40), 1));
    EXPECT_TRUE(pixelNear(at(moved, 5, 5), at(plain, 5, 5), 1));
}

TEST_F(GridRenderTest, TheCaptureGivesTheFramebufferClearColourViewportAndProjectionBack) {
    const int w = 48;
    const int h = 40;
    window(w, h);
    OffscreenTarget target(w, h);
    CCNode* root = CCNode::create();
    CCNode* picture = makePicture(w, h);
    root->addChild(picture);
    CCTexture2D* red = textureFromPixels(6, 6, [](int, int) { return Pixel{255, 0, 0, 255}; });
    CCSprite* sibling = CCSprite::createWithTexture(red);
    sibling->setPosition(CCPoint(10, 30));
    root->addChild(sibling);
    // The reference holds the picture and its sibling together, as the final image will.
    const std::vector<uint8_t> plain = render(root, target);

    CCGrid3D* mesh = CCGrid3D::create(CCSize(5, 4));
    ASSERT_NE(mesh, nullptr);
    mesh->setActive(true);
    picture->setGrid(mesh);

    // The target is cleared to transparent before the clear colour is changed further down. In the
    // other order the background would no longer match the reference.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    director->setProjection(kCCDirectorProjection2D);
    kmMat4 projection;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    // Four distinct values that differ from the transparent black the capture could be expected to
    // clear with, so a colour that was not put back would show.
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    // Visits only the node with the grid, not the root, so the GL state can be read between it and
    // its sibling.
    picture->visit();

    // Starts at -1, which is no framebuffer name, so a query that wrote nothing would fail the
    // check.
    GLint framebufferAfter = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebufferAfter);
    EXPECT_EQ(framebufferAfter, framebuffer);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.25f);
    EXPECT_EQ(clear[1], 0.5f);
    EXPECT_EQ(clear[2], 0.75f);
    EXPECT_EQ(clear[3], 1.0f);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], w);
    EXPECT_EQ(viewport[3], h);
    kmMat4 projectionAfter;
    kmGLGetMatrix(KM_GL_PROJECTION, &projectionAfter);
    // The matrix must come back bit for bit; a small drift would move everything drawn after the
    // grid.
    EXPECT_EQ(std::memcmp(&projectionAfter, &projection, sizeof projection), 0);

    // The sibling drawn next lands where it lands without the grid.
    sibling->visit();
    EXPECT_TRUE(imagesNear(target.pixels(), plain, w, h, 1, "grid-sibling"));
}

TEST_F(GridRenderTest, AnActiveGridWithoutGeometryDrawsAsNoGrid) {
    const int w = 40;
    const int h = 32;
    window(w, h);
    OffscreenTarget target(w, h);
    CCNode* picture = makePicture(w, h);
    const std::vector<uint8_t> plain = render(picture, target);

    // Made with new and never initialised, so these two grids have no arrays. autorelease hands
    // their one reference to the pool.
    auto* unset = new CCGrid3D();
    unset->autorelease();
    auto* unsetTiles = new CCTiledGrid3D();
    unsetTiles->autorelease();
    // This one is initialised, but the base class has no points or tiles of its own.
    CCGridBase* base = CCGridBase::create(CCSize(2, 2));
    ASSERT_NE(base, nullptr);
    for (CCGridBase* grid : {static_cast<CCGridBase*>(unset), static_cast<CCGridBase*>(unsetTiles), base}) {
        grid->setActive(true);
        // Being switched on is not enough: a grid without geometry reports itself as not drawable,
        // and the node then draws straight to the target.
        EXPECT_FALSE(grid->isDrawable());
        picture->setGrid(grid);
        const unsigned int drawsBefore = g_uNumberOfDraws;
        // Tolerance 0, because no texture lies between the sprites and the target and the result
        // must be the same image.
        EXPECT_TRUE(imagesNear(render(picture, target), plain, w, h, 0, "grid-without-geometry"));
        EXPECT_EQ(g_uNumberOfDraws - drawsBefore, 2u) << "the two sprites only";
    }
    // A plain base has nothing to lay out or draw.
    base->calculateVertexPoints();
    // These calls have to be harmless on a grid with no arrays; the index count stays 0.
    base->reuse();
    base->blit();
    EXPECT_EQ(base->indexCount(), 0u);
}

TEST_F(GridRenderTest, GridsPastSixteenBitIndicesDrawWithThirtyTwoBitOnes) {
    const int w = 258;
    const int h = 256;
    window(w, h);
    OffscreenTarget target(w, h);
    CCNode* picture = makePicture(w, h);
    const std::vector<uint8_t> plain = render(picture, target);
    // What decides the type is the number of points, (columns + 1)(rows + 1), or four corners for
    // each tile. 65,536 of them are numbered 0 to 65,535, which just fits 16 bits; one more column
    // or row needs 32.
    struct Case {
        bool tiled;
        float columns, rows;
        GLenum type;
    } cases[] = {
        {false, 255, 255, GL_UNSIGNED_SHORT}, // 65,536 points
        {false, 256, 256, GL_UNSIGNED_INT},   // 66,049 points
        {true, 128, 128, GL_UNSIGNED_SHORT},  // 65,536 corners
        {true, 129, 128, GL_UNSIGNED_INT},    // 66,048 corners
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.tiled ? "tiled " : "3D ") << c.columns << "x" << c.rows);
        CCGridBase* grid = c.tiled ? static_cast<CCGridBase*>(CCTiledGrid3D::create(CCSize(c.columns, c.rows)))
                                   : static_cast<CCGridBase*>(CCGrid3D::create(CCSize(c.columns, c.rows)));
        ASSERT_NE(grid, nullptr);
        // The index checked next is the last in the list, not always the largest. For 255 x 255
        // cells it is 254 * 256 + 255 = 65,279, the upper left point of the last cell. For 128 x
        // 128 tiles it is 65,535.
        EXPECT_EQ(grid->indexType(), c.type);
        // The last index: corner 3 of the last tile, or point d of the last
        // cell, (w - 1)(h + 1) + h.
        EXPECT_EQ(grid->indexAt(grid->indexCount() - 1),
                  c.tiled ? static_cast<unsigned int>(c.columns * c.rows * 4 - 1)
                          : static_cast<unsigned int>((c.columns - 1) * (c.rows + 1) + c.rows));
        grid->setActive(true);
        picture->setGrid(grid);
        EXPECT_TRUE(imagesNear(render(picture, target), plain, w, h, 1, "grid-wide-indices"));
    }
}

// --- Refused misuse -------------------------------------------------------------------

TEST_F(GridRenderTest, MisusedAccessorsAreRefusedAndTouchNothing) {
    CCTexture2D* texture = blankTexture(128, 128, 100, 100);
    CCGrid3D* mesh = CCGrid3D::create(CCSize(2, 2), texture, false);
    CCTiledGrid3D* tiles = CCTiledGrid3D::create(CCSize(2, 2), texture, false);
    ASSERT_TRUE(mesh && tiles);
    // Retained here and released at the end, so the lifetime of the two grids does not hang on the
    // autorelease pool.
    mesh->retain();
    tiles->retain();
    auto* unset = new CCGrid3D();
    auto* unsetTiles = new CCTiledGrid3D();
    // Every ordered comparison with NaN is false, so a plain range test could let it through. It
    // is expected to be turned away by the check for whole numbers.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values that occur nowhere in the layout, so a refused write that got through anyway would
    // show in the comparisons below.
    const ccQuad3 junk{{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    // A 2 x 2 grid has points 0 to 2 but tiles only 0 to 1, so column 3 is the first bad one for a
    // vertex and column 2 for a tile. Fractions, negatives and NaN get the integer message; whole
    // numbers that are too large get the range message.
    struct Case {
        const char* what;
        std::function<void()> misuse;
        const char* message;
    } cases[] = {
        {"vertex past the last column", [&] { mesh->vertex(CCPoint(3, 0)); }, "outside the grid"},
        {"vertex past the last row", [&] { mesh->setVertex(CCPoint(0, 3), vertex3(9, 9, 9)); }, "outside the grid"},
        {"vertex far away", [&] { mesh->originalVertex(CCPoint(1e9f, 1e9f)); }, "outside the grid"},
        {"fractional vertex", [&] { mesh->setVertex(CCPoint(0.5f, 0), vertex3(9, 9, 9)); }, "Numbers must be integers"},
        {"negative vertex", [&] { mesh->vertex(CCPoint(-1, 0)); }, "Numbers must be integers"},
        {"NaN vertex", [&] { mesh->setVertex(CCPoint(nan, 0), vertex3(9, 9, 9)); }, "Numbers must be integers"},
        {"tile past the last column", [&] { tiles->setTile(CCPoint(2, 0), junk); }, "outside the grid"},
        {"tile past the last row", [&] { tiles->originalTile(CCPoint(0, 2)); }, "outside the grid"},
        {"fractional tile", [&] { tiles->setTile(CCPoint(0, 1.5f), junk); }, "Numbers must be integers"},
        {"negative tile", [&] { tiles->tile(CCPoint(0, -2)); }, "Numbers must be integers"},
        {"vertex of an uninitialised grid", [&] { unset->vertex(CCPoint(0, 0)); }, "not initialised"},
        {"set vertex of an uninitialised grid", [&] { unset->setVertex(CCPoint(0, 0), vertex3(1, 1, 1)); },
         "not initialised"},
        {"tile of an uninitialised grid", [&] { unsetTiles->setTile(CCPoint(0, 0), junk); }, "not initialised"},
        {"layout of an uninitialised grid", [&] { unset->calculateVertexPoints(); }, "not initialised"},
    };
    // A flat copy of all nine points, taken before the misuses and compared with a second one
    // afterwards.
    std::vector<float> before;
    for (int i = 0; i <= 2; ++i) {
        for (int j = 0; j <= 2; ++j) {
            ccVertex3F v = mesh->vertex(CCPoint(i, j));
            before.insert(before.end(), {v.x, v.y, v.z});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(refused(c.misuse, c.message));
    }
    std::vector<float> after;
    for (int i = 0; i <= 2; ++i) {
        for (int j = 0; j <= 2; ++j) {
            ccVertex3F v = mesh->vertex(CCPoint(i, j));
            after.insert(after.end(), {v.x, v.y, v.z});
        }
        // Tiles run only to 1 in both directions, while the loop over points runs to 2. No tile
        // was validly set, so current and original must still agree.
        for (int j = 0; j < 2 && i < 2; ++j) {
            EXPECT_TRUE(sameQuad(tiles->tile(CCPoint(i, j)), tiles->originalTile(CCPoint(i, j))));
        }
    }
    EXPECT_EQ(after, before);
    // A refused read still returns a value, the zero vertex. The capture takes up the message that
    // comes with it.
    captureStdout([&] { expectVertex(unset->vertex(CCPoint(0, 0)), 0, 0, 0); });
    // These two were made with new and never given to the pool, so the test drops their only
    // reference itself.
    unset->release();
    unsetTiles->release();
    mesh->release();
    tiles->release();
}

TEST_F(GridRenderTest, TheArraysKeepTheSizeTheyWereMadeForWhateverSetGridSizeStores) {
    CCTexture2D* texture = blankTexture(128, 128, 100, 100);
    CCGrid3D* mesh = CCGrid3D::create(CCSize(2, 2), texture, false);
    CCTiledGrid3D* tiles = CCTiledGrid3D::create(CCSize(2, 2), texture, false);
    ASSERT_TRUE(mesh && tiles);
    // Only the stored size changes; the arrays still hold 2 x 2 cells. Bounds are checked against
    // the arrays, so (5, 5) is refused although it lies within the stored 10 x 10.
    mesh->setGridSize(CCSize(10, 10));
    tiles->setGridSize(CCSize(10, 10));
    EXPECT_EQ(mesh->getGridSize().width, 10);
    EXPECT_TRUE(refused([&] { mesh->vertex(CCPoint(5, 5)); }, "outside the grid"));
    EXPECT_TRUE(refused([&] { tiles->tile(CCPoint(3, 0)); }, "outside the grid"));
    expectVertex(mesh->vertex(CCPoint(2, 2)), 100, 100, 0);
    // Reuse and drawing stay within the arrays (the sanitizer watches).
    mesh->setReuseGrid(1);
    mesh->reuse();
    tiles->setReuseGrid(1);
    tiles->reuse();
    // The blits below are called directly, without a node, so the window, target and projection
    // have to be prepared by hand.
    window(100, 100);
    OffscreenTarget target(100, 100);
    director->setProjection(kCCDirectorProjection2D);
    mesh->blit();
    tiles->blit();
    // Four cells of six indices, not the 600 that the stored size would give.
    EXPECT_EQ(mesh->indexCount(), 24u);
    // A new layout takes the stored size (and the step it has).
    mesh->calculateVertexPoints();
    EXPECT_EQ(mesh->columns(), 10u);
    // The layout takes the new 10 x 10 size but keeps the step of 50 from the 2 x 2 grid, so the
    // point lies at 5 * 50 = 250, beyond the content's 100.
    expectVertex(mesh->vertex(CCPoint(5, 5)), 250, 250, 0);
    // A stored size that makes no grid leaves the arrays as they were.
    mesh->setGridSize(CCSize(std::numeric_limits<float>::quiet_NaN(), 2));
    EXPECT_TRUE(refused([&] { mesh->calculateVertexPoints(); }, "grid.max_cells"));
    EXPECT_EQ(mesh->columns(), 10u);
}

TEST_F(GridRenderTest, GridSizesOutsideOneToTheCapMakeNoGrid) {
    // A cap of 100 keeps the sizes around the limit small enough to try out.
    Settings::shared().set("grid.max_cells", "100");
    CCTexture2D* texture = blankTexture(128, 128, 100, 100);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The cap counts cells, not columns: 11 x 10 is 110 and 101 x 1 is 101, both too many. 0.5 is
    // refused because its whole part is 0.
    const CCSize refusedSizes[] = {CCSize(-1, 2),  CCSize(0, 2),   CCSize(2, 0),   CCSize(nan, 2), CCSize(2, nan),
                                   CCSize(inf, 1), CCSize(11, 10), CCSize(101, 1), CCSize(0.5f, 3)};
    for (const CCSize& size : refusedSizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        for (int kind = 0; kind < 2; ++kind) {
            // Filled inside the lambda, so the result of create can be checked after the refusal:
            // it must return null and not a grid half set up.
            CCGridBase* made = nullptr;
            EXPECT_TRUE(refused(
                [&] {
                    // The tiled grid is given a texture and the mesh is not, so the refusal is
                    // tried through both forms of create.
                    made = kind ? static_cast<CCGridBase*>(CCTiledGrid3D::create(size, texture, false))
                                : static_cast<CCGridBase*>(CCGrid3D::create(size));
                },
                "grid.max_cells"));
            EXPECT_EQ(made, nullptr);
        }
    }
    // Whole parts are kept: 2.5 cells are 2; the cap itself is allowed.
    CCGrid3D* cut = CCGrid3D::create(CCSize(2.5f, 3.9f), texture, false);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->getGridSize().width, 2);
    EXPECT_EQ(cut->getGridSize().height, 3);
    EXPECT_EQ(cut->columns(), 2u);
    // The step divides by the whole column count: 100 / 2 = 50, where the given 2.5 would have
    // made it 40.
    EXPECT_EQ(cut->getStep().x, 50);
    EXPECT_NE(CCTiledGrid3D::create(CCSize(10, 10), texture, false), nullptr);
    EXPECT_NE(CCTiledGrid3D::create(CCSize(100, 1), texture, false), nullptr);
}

} // namespace

namespace {

// A child that records the model-view it is drawn with.
class MatrixProbe : public CCNode {
public:
    // Runs inside the parent's visit, so the matrix it stores is the one the parent's subtree is
    // really drawn with.
    void draw() override { kmGLGetMatrix(KM_GL_MODELVIEW, &seen); }
    kmMat4 seen{};
};

// A 3D grid that records the model-view its texture is drawn with.
class RecordingGrid : public CCGrid3D {
public:
    // Reads the matrix before handing over to the real blit, and counts the calls so the test can
    // tell that the texture was drawn exactly once.
    void blit() override {
        kmGLGetMatrix(KM_GL_MODELVIEW, &seen);
        ++blits;
        CCGrid3D::blit();
    }
    kmMat4 seen{};
    int blits = 0;
};

TEST_F(GridRenderTest, WhileAGridDrawsTheCameraMovesTheTextureNotTheSubtree) {
    window(32, 32);
    OffscreenTarget target(32, 32);
    CCNode* node = CCNode::create();
    node->setContentSize(CCSize(20, 10));
    // The anchor in points is (10, 5), half of 20 x 10. Both the node's offset and the camera's
    // turning point come from it.
    node->setAnchorPoint(CCPoint(0.5f, 0.5f));
    auto* probe = new MatrixProbe();
    probe->autorelease();
    node->addChild(probe);
    // An eye moved sideways makes the view matrix more than a plain translation, so its presence
    // or absence is easy to tell.
    node->getCamera()->setEyeXYZ(0.5f, 0, 1);

    director->setProjection(kCCDirectorProjection2D);
    node->visit();
    // Without a grid the camera is part of the matrix the child sees. The copy is kept because the
    // second visit overwrites the probe's value.
    kmMat4 withCamera = probe->seen;

    auto* grid = new RecordingGrid();
    grid->autorelease();
    // The grid is made with new, so it has to be initialised before it has any geometry to draw.
    ASSERT_TRUE(grid->initWithSize(CCSize(2, 2)));
    grid->setActive(true);
    node->setGrid(grid);
    node->getCamera()->setEyeXYZ(0.5f, 0, 1);
    // Applied again so that the second visit starts from the same projection as the first.
    director->setProjection(kCCDirectorProjection2D);
    node->visit();
    // Inside the capture: the node's own transform from the identity, no camera.
    kmMat4 expected;
    kmMat4Identity(&expected);
    // Elements 12 and 13 hold the x and y translation. The node stands at the origin, so its
    // transform only moves the anchor point (10, 5) back onto it.
    expected.mat[12] = -10;
    expected.mat[13] = -5;
    EXPECT_TRUE(kmMat4AreEqual(&probe->seen, &expected));
    // Without this check a camera that had no effect at all would go unnoticed.
    EXPECT_FALSE(kmMat4AreEqual(&probe->seen, &withCamera));
    // The texture is drawn through the camera, turned about the anchor point.
    EXPECT_EQ(grid->blits, 1);
    EXPECT_FALSE(kmMat4IsIdentity(&grid->seen));
    kmMat4 look;
    kmVec3 eye, centre, up;
    kmVec3Fill(&eye, 0.5f, 0, 1);
    kmVec3Fill(&centre, 0, 0, 0);
    kmVec3Fill(&up, 0, 1, 0);
    kmMat4LookAt(&look, &eye, &centre, &up);
    kmMat4 in, back, tmp, camera;
    kmMat4Translation(&in, 10, 5, 0);
    kmMat4Translation(&back, -10, -5, 0);
    // The product is in * look * back. Read from the right, a vertex is first shifted so the
    // anchor lies at the origin, then seen through the camera, then shifted back. Another order
    // would turn the texture about the wrong point.
    kmMat4Multiply(&tmp, &in, &look);
    kmMat4Multiply(&camera, &tmp, &back);
    EXPECT_TRUE(kmMat4AreEqual(&grid->seen, &camera));
}

TEST_F(GridRenderTest, ABatchNodeDrawsThroughItsGridWhereItDrawsWithout) {
    const int w = 48;
    const int h = 40;
    window(w, h);
    OffscreenTarget target(w, h);
    CCTexture2D* texture = textureFromPixels(8, 8, [](int x, int y) {
        return Pixel{static_cast<uint8_t>(x * 32), static_cast<uint8_t>(y * 32), 200, 255};
    });
    CCNode* parent = CCNode::create();
    // The offset puts a parent transform in play. If the capture lost it or applied it twice, the
    // sprites would land in another place than in the reference.
    parent->setPosition(CCPoint(7, 5));
    // A batch node draws its sprites together from one texture instead of letting each draw
    // itself, so its way through a grid is tested separately.
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    parent->addChild(batch);
    for (int i = 0; i < 3; ++i) {
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        // Positions (6, 8), (18, 17) and (30, 26) relative to the batch, so the 8 x 8 sprites do
        // not overlap.
        sprite->setPosition(CCPoint(6.0f + 12 * i, 8.0f + 9 * i));
        batch->addChild(sprite);
    }
    const std::vector<uint8_t> plain = render(parent, target);
    for (int kind = 0; kind < 2; ++kind) {
        CCGridBase* grid = kind ? static_cast<CCGridBase*>(CCTiledGrid3D::create(CCSize(4, 3)))
                                : static_cast<CCGridBase*>(CCGrid3D::create(CCSize(4, 3)));
        ASSERT_NE(grid, nullptr);
        grid->setActive(true);
        // The grid sits on the batch node and not on the parent. The second round replaces the
        // mesh with the tiled grid.
        batch->setGrid(grid);
        EXPECT_TRUE(imagesNear(render(parent, target), plain, w, h, 1, "grid-batch-node"));
    }
}

} // namespace
