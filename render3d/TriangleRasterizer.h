#pragma once
#include <cstdint>

#include "math/Fixed.h"

// One vertex of a face as the 3D view hands it to drawTriangle: camera-space
// position, texture coordinates (the model's values << 15), screen position in
// fixed pixels (y down), the inverse depth from project() and the vertex shade
// multiplied by 256.
struct ScreenVertex {
    fixed x = 0, y = 0, z = 0;
    fixed s = 0, t = 0;
    fixed sx = 0, sy = 0;
    int32_t invZ = 0;
    int32_t shade = 0;
};

// One vertex as fillTriangle receives it.
struct FillVertex {
    fixed sx = 0, sy = 0, z = 0, s = 0, t = 0, shade = 0;
};

// What project() gives for a camera-space point.
struct ProjectedPoint {
    fixed sx = 0, sy = 0;
    int32_t invZ = 0;
};

// The invZ of a point nearer than 2.0, which is never projected. A point at
// exactly 2.0 projects to this same value and counts as unprojected too.
inline constexpr int32_t kUnprojected = 0x20000000;
// invZ at and above this value means 3.0 or nearer.
inline constexpr int32_t kNearInvZ = 0x15555555;
// Triangles up to this many pixel columns and rows are filled without splitting.
inline constexpr int32_t kMaxFillSpan = 64;
// Limits of splitting, far beyond what any face of the game needs (each level
// halves a piece's camera-space extent, and pieces outside the clip are not
// split): only faces with camera coordinates near the 32-bit limits, whose
// midpoint sums or screen positions wrap, reach them. Such a face is drawn
// only in part instead of splitting forever or into millions of pieces.
inline constexpr int32_t kMaxSplitLevels = 48;
inline constexpr uint32_t kMaxSplitsPerFace = 1u << 16;
// Pixels whose interpolated shade value is at or below this are drawn at half brightness.
inline constexpr int32_t kHalfShade = -0x200000;
// The flat colour of an untextured face whose material has no colour of its own.
inline constexpr int32_t kMissingTextureColour = 0x808080;

// Positions, depths, texture coordinates and shades are stepped in 32 bits and
// wrap by design on degenerate input (wrapAdd, wrapSub of math/Fixed.h).

// The per-row slope dq/dy of an edge: with a 64-bit reciprocal when dy is 1.0 or
// more, else with the 32-bit one. dy must not be 0.
inline fixed edgeSlope(fixed dq, fixed dy) {
    return dy > 0x7FFF ? fmulInv30(dq, finv30(dy)) : fmul(dq, finv(dy));
}

// Turns the textured, shaded triangles of 3D models into pixels of a 32-bit
// pixel store with a packed 23-bit depth test: the low 15 depth bits live in a
// 16-bit depth buffer, the high 8 (whole world units) in each pixel's top byte.
//
// The 3D view owns one of these and sets its target, clip rectangle and
// projection whenever they change, and the texture before each face. Every
// result is bit-exact. drawTriangle and fillTriangle are the fast path the game
// uses; the ...Reference forms do the same work step by step in the plainest
// way and must give identical pixels (the tests hold them against each other).
class TriangleRasterizer {
public:
    // The pixel store (width x height, row stride width) and its depth buffer
    // (one entry per pixel). Resets the clip rectangle to the whole target.
    // Without both stores, nothing is drawn.
    void setTarget(int32_t* pixels, int16_t* depth, int32_t width, int32_t height);
    // The half-open rectangle drawing is limited to, clamped to the target.
    void setClip(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Fills only rows top .. bottom - 1 (setTarget resets the band to every row).
    // A face drawn band by band covers every band's rows exactly as it does drawn
    // in one go: a filled row does not depend on where filling starts, and pieces
    // are split as the clip alone decides, except that pieces far from the band
    // are left out early when the face is tame enough that neither the split limit
    // nor rounding can make that matter. So bands of the clip can be drawn on
    // separate threads, each with its own rasterizer.
    void setRowBand(int32_t top, int32_t bottom);
    // Projection scale in whole pixels and where the optical axis meets the screen (fixed pixels).
    void setProjection(int32_t focalLength, fixed centreX, fixed centreY);
    // Texture of the faces drawn next: 2^sizeLog2 x 2^sizeLog2 texels (row-major; only
    // the low 24 bits of each word are used), texture coordinates scaled by
    // coordShift. The texels must stay alive while faces are drawn. Without
    // texels, or when the size and shift give no valid texel address
    // (sizeLog2 > 15 or sizeLog2 + coordShift > 24), faces are drawn flat in
    // kMissingTextureColour.
    void setTexture(const int32_t* texels, int32_t sizeLog2, int32_t coordShift);
    // Faces drawn next are filled with this 0xRRGGBB colour through the same
    // depth test and shade rule as texels.
    void setFlatColour(int32_t colour);

    // Screen position and inverse depth of a camera-space point. Points nearer
    // than 2.0 get invZ = kUnprojected and screen position (0, 0).
    ProjectedPoint project(fixed x, fixed y, fixed z) const;

    // Draws one face given in the model's vertex order (clockwise on screen is
    // front): culls back faces and faces outside the clip rectangle, drops faces
    // whose vertices are all 3.0 or nearer unless small, and splits faces over 64
    // pixels wide or tall into four at the projected edge midpoints, recursively.
    void drawTriangle(const ScreenVertex& p1, const ScreenVertex& p2, const ScreenVertex& p3);
    // True when drawTriangle draws nothing of this face with the current clip, in
    // any band: every vertex is projected, and the face is back-facing or its box
    // is clear of the clip. A face list drawn band by band drops these once.
    bool missesClip(const ScreenVertex& p1, const ScreenVertex& p2, const ScreenVertex& p3) const;
    // The rows [top, bottom) outside which a face leaves nothing in a band: drawn
    // with a row band that does not meet them (and is not the whole clip), the
    // face fills no pixel, so a face list drawn band by band may leave it out
    // there. False, with top and bottom untouched, when no such rows hold (some
    // vertex is not projected, or the face is not tame: see cullFor), and every
    // band must draw the face.
    bool bandReach(const ScreenVertex& p1, const ScreenVertex& p2, const ScreenVertex& p3, int32_t& top,
                   int32_t& bottom) const;
    // Scan-converts a small triangle: a is the top vertex (smallest sy, ties by
    // smaller sx), b ends its left edge and c its right edge. Top-left fill rule,
    // depth test, one texel per pixel, two-level shade.
    void fillTriangle(const FillVertex& a, const FillVertex& b, const FillVertex& c);

    // The same operations done the plain way; drawTriangleReference fills with
    // fillTriangleReference.
    void drawTriangleReference(const ScreenVertex& p1, const ScreenVertex& p2, const ScreenVertex& p3);
    void fillTriangleReference(const FillVertex& a, const FillVertex& b, const FillVertex& c);

    // The most times one face may be split before the rest of it is dropped:
    // kMaxSplitsPerFace unless lowered (the differential fuzz target keeps each
    // face cheap this way; both forms stop at the same piece).
    void setSplitBudget(uint32_t splits) { m_splitBudget = splits; }

    // How many times drawTriangle (either form) has called a fill; for tests and benchmarks.
    uint64_t fillCount() const { return m_fillCount; }
    // How many times drawTriangle (either form) has split a piece into four.
    uint64_t splitCount() const { return m_splitCount; }
    void resetCounts() {
        m_fillCount = 0;
        m_splitCount = 0;
    }

    int32_t* pixels() const { return m_pixels; }
    int16_t* depth() const { return m_depth; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t clipLeft() const { return m_clipLeft; }
    int32_t clipTop() const { return m_clipTop; }
    int32_t clipRight() const { return m_clipRight; }
    int32_t clipBottom() const { return m_clipBottom; }
    int32_t bandTop() const { return m_bandTop; }
    int32_t bandBottom() const { return m_bandBottom; }
    int32_t focalLength() const { return m_focalLength; }
    fixed centreX() const { return m_centreX; }
    fixed centreY() const { return m_centreY; }

private:
    // drawTriangle or, with kReference, drawTriangleReference: a fresh split budget,
    // the face's rows culled, its pieces drawn and its splits counted.
    template <bool kReference>
    void drawWhole(const ScreenVertex& p1, const ScreenVertex& p2, const ScreenVertex& p3);
    template <bool kReference>
    void drawPieces(const ScreenVertex& p1, const ScreenVertex& p2, const ScreenVertex& p3, int32_t level);
    ScreenVertex midpoint(const ScreenVertex& p, const ScreenVertex& q) const;
    // The rows whose pieces drawPieces splits and fills: the clip's, or near the
    // band for a tame face (see setRowBand).
    void cullFor(const ScreenVertex& p1, const ScreenVertex& p2, const ScreenVertex& p3);
    // Whether a face's pieces stay small enough, split after split, that culling
    // them by rows far from the band changes no pixel (see cullFor).
    bool isTame(const ScreenVertex& p1, const ScreenVertex& p2, const ScreenVertex& p3) const;
    // The rows filling writes: the clip's, within the band.
    int32_t fillTop() const { return m_clipTop > m_bandTop ? m_clipTop : m_bandTop; }
    int32_t fillBottom() const { return m_clipBottom < m_bandBottom ? m_clipBottom : m_bandBottom; }

    int32_t* m_pixels = nullptr;
    int16_t* m_depth = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_clipLeft = 0;
    int32_t m_clipTop = 0;
    int32_t m_clipRight = 0;
    int32_t m_clipBottom = 0;
    int32_t m_bandTop = 0;
    int32_t m_bandBottom = 0x7FFFFFFF;
    int32_t m_cullTop = 0;
    int32_t m_cullBottom = 0;
    static constexpr int32_t kBandCullMargin = 2;
    int32_t m_focalLength = 0;
    fixed m_centreX = 0;
    fixed m_centreY = 0;
    // Texture of the current face; m_texels is null when faces are drawn flat in m_flatColour.
    const int32_t* m_texels = nullptr;
    int32_t m_sizeLog2 = 0;
    int32_t m_coordShift = 0;
    int32_t m_flatColour = kMissingTextureColour;
    uint64_t m_fillCount = 0;
    uint64_t m_splitCount = 0;
    uint32_t m_splitBudget = kMaxSplitsPerFace;
    uint32_t m_splitsLeft = 0; // of the face being drawn
};
