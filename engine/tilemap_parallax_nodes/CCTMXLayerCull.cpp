// The cull of a TMX layer's quads to the view.
#include "tilemap_parallax_nodes/CCTMXLayerCull.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cocoa/CCArray.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/mat4.h"
#include "sprite_nodes/CCSprite.h"
#include "tilemap_parallax_nodes/CCTMXTileFlags.h"

namespace engine {

namespace {

// The indices i in [low, high] whose tile may show: lo <= i * step <= hi,
// widened by one against rounding. False when none.
bool cellSpan(double lo, double hi, double step, long low, long high, long* first, long* last) {
    if (!(step > 0) || low > high) {
        return false;
    }
    double a = std::floor(lo / step) - 1;
    double b = std::ceil(hi / step) + 1;
    if (!(a <= static_cast<double>(high) && b >= static_cast<double>(low))) {
        return false;
    }
    *first = std::max(low, static_cast<long>(std::max(a, static_cast<double>(low))));
    *last = std::min(high, static_cast<long>(std::min(b, static_cast<double>(high))));
    return *first <= *last;
}

} // namespace

void TMXLayerCull::note(const CCSize& layerSize, const CCSize& mapTileSize, unsigned int orientation, float scale,
                        const CCSize* tileSize) {
    const Geometry& g = m_tGeometry;
    if (g.valid && (!g.layerSize.equals(layerSize) || !g.mapTileSize.equals(mapTileSize) ||
                    g.orientation != orientation || g.scale != scale || !tileSize || !g.tileSize.equals(*tileSize))) {
        m_bQuadsInCellOrder = false;
    }
}

bool TMXLayerCull::visibleRect(double zLow, double zHigh, double* rect) {
    // The layer-space points that land on the corners of clip space, on the
    // planes of the lowest and the highest vertex Z: the view's footprint on
    // the tiles is inside their bounding box. Through the whole transform,
    // so parents, the camera and a render texture's projection all count.
    kmMat4 projection, modelview, mvp;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    kmMat4Multiply(&mvp, &projection, &modelview);
    const float* m = mvp.mat;
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (double z : {zLow, zHigh}) {
        for (int corner = 0; corner < 4; ++corner) {
            double X = (corner & 1) ? 1 : -1;
            double Y = (corner & 2) ? 1 : -1;
            double a11 = m[0] - X * m[3], a12 = m[4] - X * m[7];
            double a21 = m[1] - Y * m[3], a22 = m[5] - Y * m[7];
            double b1 = X * (m[11] * z + m[15]) - (m[8] * z + m[12]);
            double b2 = Y * (m[11] * z + m[15]) - (m[9] * z + m[13]);
            double det = a11 * a22 - a12 * a21;
            double size = std::fabs(a11 * a22) + std::fabs(a12 * a21);
            // Seen edge-on (or squashed flat): nothing sensible to cull by.
            if (!(std::fabs(det) > size * 1e-9)) {
                return false;
            }
            double x = (b1 * a22 - a12 * b2) / det;
            double y = (a11 * b2 - b1 * a21) / det;
            // Behind the eye the view's corners do not bound what it sees.
            double w = m[3] * x + m[7] * y + m[11] * z + m[15];
            if (!(w > 0) || !std::isfinite(x) || !std::isfinite(y)) {
                return false;
            }
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    rect[0] = minX;
    rect[1] = minY;
    rect[2] = maxX;
    rect[3] = maxY;
    return true;
}

bool TMXLayerCull::findRuns(const FirstIndexFrom& firstIndexFrom, CCArray* descendants, unsigned int total) {
    m_vRuns.clear();
    const Geometry& g = m_tGeometry;
    double view[4];
    if (!visibleRect(g.zLow, g.zHigh, view)) {
        return false;
    }

    // A tile's image lies right of and above its position, at most its
    // tileset tile's larger side away (a diagonal flip swaps the sides).
    const double scale = g.scale;
    const double extent = std::max(g.tileSize.width, g.tileSize.height) / scale + 1;
    const double lowX = view[0] - extent, highX = view[2] + 1;
    const double lowY = view[1] - extent, highY = view[3] + 1;
    const double tw = g.mapTileSize.width / scale;
    const double th = g.mapTileSize.height / scale;
    const long W = static_cast<long>(g.layerSize.width);
    const long H = static_cast<long>(g.layerSize.height);
    if (W <= 0 || H <= 0 || static_cast<float>(W) != g.layerSize.width || static_cast<float>(H) != g.layerSize.height) {
        return false;
    }

    // Runs of atlas indices, row by row (the atlas order), then the quads
    // tile sprites own, wherever the game took them.
    std::vector<unsigned int>& runs = m_vRuns;
    auto addRow = [&](long y, long x0, long x1) {
        unsigned int from = firstIndexFrom(static_cast<unsigned int>(x0 + y * W));
        unsigned int to = firstIndexFrom(static_cast<unsigned int>(x1 + y * W + 1));
        if (to > from) {
            runs.push_back(from);
            runs.push_back(to - from);
        }
    };
    long x0, x1, r0, r1;
    switch (g.orientation) {
    case TMXOrientationOrthogonal:
        // Position (x * tw, (H - 1 - y) * th).
        if (!cellSpan(lowX, highX, tw, 0, W - 1, &x0, &x1) || !cellSpan(lowY, highY, th, 0, H - 1, &r0, &r1)) {
            break;
        }
        for (long y = H - 1 - r1; y <= H - 1 - r0; ++y) {
            addRow(y, x0, x1);
        }
        break;
    case TMXOrientationHexagonal:
        // Position (x * tw * 3/4, (H - 1 - y) * th, less th/2 on odd columns).
        if (!cellSpan(lowX, highX, tw * 3 / 4, 0, W - 1, &x0, &x1) ||
            !cellSpan(lowY, highY + th / 2, th, 0, H - 1, &r0, &r1)) {
            break;
        }
        for (long y = H - 1 - r1; y <= H - 1 - r0; ++y) {
            addRow(y, x0, x1);
        }
        break;
    case TMXOrientationIsometric: {
        // Position (tw/2 * (W - 1 + u), th/2 * (2H - 2 - v)) with u = x - y
        // and v = x + y: the view bounds u and v, and they each row's x.
        long s0, s1, t0, t1;
        if (!cellSpan(lowX, highX, tw / 2, W - H, 2 * W - 2, &s0, &s1) ||
            !cellSpan(lowY, highY, th / 2, H - W, 2 * H - 2, &t0, &t1)) {
            break;
        }
        long u0 = s0 - (W - 1), u1 = s1 - (W - 1);
        long v0 = 2 * H - 2 - t1, v1 = 2 * H - 2 - t0;
        long yFirst = std::max(0L, (v0 - u1) / 2 - 1);
        long yLast = std::min(H - 1, (v1 - u0) / 2 + 1);
        for (long y = yFirst; y <= yLast; ++y) {
            long a = std::max({0L, u0 + y, v0 - y});
            long b = std::min({W - 1, u1 + y, v1 - y});
            if (a <= b) {
                addRow(y, a, b);
            }
        }
        break;
    }
    default:
        // Every tile at the origin: nothing to cull by.
        return false;
    }

    // The sprites' quads, in atlas order, merged with the rows'.
    m_vSpriteQuads.clear();
    for (unsigned int i = 0; i < descendants->count(); ++i) {
        unsigned int index = static_cast<CCSprite*>(descendants->objectAtIndex(i))->getAtlasIndex();
        if (index < total) {
            m_vSpriteQuads.push_back(index);
        }
    }
    if (!std::is_sorted(m_vSpriteQuads.begin(), m_vSpriteQuads.end())) {
        std::sort(m_vSpriteQuads.begin(), m_vSpriteQuads.end());
    }
    if (!m_vSpriteQuads.empty()) {
        std::vector<unsigned int> merged;
        merged.reserve(runs.size() + m_vSpriteQuads.size() * 2);
        size_t r = 0, q = 0;
        while (r < runs.size() || q < m_vSpriteQuads.size()) {
            if (q == m_vSpriteQuads.size() || (r < runs.size() && runs[r] <= m_vSpriteQuads[q])) {
                merged.push_back(runs[r]);
                merged.push_back(runs[r + 1]);
                r += 2;
            } else {
                merged.push_back(m_vSpriteQuads[q]);
                merged.push_back(1);
                ++q;
            }
        }
        runs.swap(merged);
    }
    // Joined where they touch or overlap, and across short gaps: drawing a
    // few quads off the view costs less than another call.
    size_t out = 0;
    for (size_t i = 0; i < runs.size(); i += 2) {
        unsigned int start = runs[i], end = runs[i] + runs[i + 1];
        if (out > 0 && start <= runs[out - 2] + runs[out - 1] + 16) {
            unsigned int& count = runs[out - 1];
            count = std::max(count, end - runs[out - 2]);
        } else {
            runs[out++] = start;
            runs[out++] = end - start;
        }
    }
    runs.resize(out);
    m_uQuadsInRuns = 0;
    for (size_t i = 1; i < runs.size(); i += 2) {
        m_uQuadsInRuns += runs[i];
    }
    return true;
}

} // namespace engine
