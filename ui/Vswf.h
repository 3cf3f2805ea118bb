#pragma once
#include <cstdint>

#include "math/V.h"
#include "render3d/VpolyTerrain.h"
#include "runtime/CountedArray.h"
#include "runtime/InputStream.h"

// Reads the filled shapes of an uncompressed SWF drawing into a ground map: one
// region value per solid fill colour, one boundary segment per straight edge,
// curves flattened to segments. Nothing else of SWF is interpreted.
//
// The drawing's frame is scaled onto the map (the same scale on both axes,
// from the frame width) and may be turned by an angle. A malformed file (a shape
// running past its tag, a style index beyond its table, more edges than the map
// holds, an early end) stops the reading with one line on stderr naming the file
// and the byte; the map keeps what was read. More fill colours than the map has
// regions are said once and drawn as background. The reader's buffers and style
// table are needed to read anything: without memory for them the program stops
// (fatalOutOfMemory), as it does for the map's own arrays.
class Vswf : public V {
public:
    Vswf();

    // Squared distance in whole pixels from p to the segment a-b; 0 when p is an
    // end, the largest value when a = b or p projects outside the segment.
    virtual int32_t segmentDistance(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by);
    virtual int32_t readAlignedByte();
    virtual uint32_t readBits(int32_t n);
    virtual int32_t readColour(int32_t version);
    virtual uint32_t readUI32();
    virtual void readMatrix();
    virtual void readRect();
    virtual int32_t readSignedBits(int32_t n);
    virtual int32_t readUI16();
    // Reads a tag header and sets tagEnd; the tag code, or -1 at the end of the file.
    virtual int32_t readTagHeader();
    virtual void alignBits();
    virtual void lineBy(int32_t dx, int32_t dy);
    // initMap(a, b, c, d) on the map, then load; prints "Could not open " when the
    // file cannot be opened (and says why on stderr).
    virtual void render(VpolyTerrain* map, const char* name, int32_t a, int32_t b, int32_t c, int32_t d,
                        angle turn);
    // Reads the file (relative to the program folder) into the target map; 0 when
    // it cannot be opened, after one line on stderr saying why.
    virtual int32_t load(const char* name, angle turn);
    virtual void readShape(int32_t version);
    // One shape record; 1 at the end record (or when reading must stop).
    virtual int32_t readShapeRecord(int32_t version);
    virtual void readFillStyles(int32_t version);
    virtual int32_t readTags(int32_t flag, int32_t unused);
    virtual void curveTo(fixed x0, fixed y0, fixed cx, fixed cy, fixed x1, fixed y1);
    // The next byte, or -1 at the end of the file.
    virtual int32_t readByte();
    virtual void moveByBits(int32_t n);
    virtual void moveBy(int32_t dx, int32_t dy);

    int32_t bitByte = 0;
    int32_t bitsLeft = 0;
    IntArray fillStyles;
    Ref<VpolyTerrain> target;
    int32_t position = 0;
    int32_t fill0 = 0;
    int32_t fill1 = 0;
    Ref<InputStream> stream;
    int32_t fillBits = 0;
    int32_t lineBits = 0;
    int32_t tagEnd = 0;
    fixed penX = 0;
    fixed penY = 0;
    int32_t rectXMin = 0, rectXMax = 0, rectYMin = 0, rectYMax = 0;
    fixed centreX = 0;
    fixed centreY = 0;
    fixed m00 = 0, m01 = 0, m11 = 0, m10 = 0;
    int32_t rawX = 0, rawY = 0;
    int32_t originX = 0, originY = 0;
    ByteArray byteBuffer;
    int32_t bufferIndex = 0;
    int32_t bufferCount = 0;

    // Whether the last load stopped on malformed data.
    bool failed() const { return m_failed; }

private:
    // Reports what was wrong (once) and makes every further read stop.
    void fail(const char* what);
    int32_t fillStyleAt(uint32_t index);
    void curveTo(fixed x0, fixed y0, fixed cx, fixed cy, fixed x1, fixed y1, int32_t depth);

    const char* m_name = ""; // the file being read, for its diagnostics
    bool m_atEnd = false;
    bool m_failed = false;
    bool m_reportedFullTable = false;
    int32_t m_shapeEnd = 0x7FFFFFFF;
};
