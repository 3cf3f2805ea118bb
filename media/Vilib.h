#pragma once
#include <cstdint>

#include "math/V.h"
#include "media/Vpicture.h"
#include "runtime/CountedArray.h"
#include "runtime/InputStream.h"
#include "runtime/String.h"
#include "runtime/StringBuffer.h"
#include "runtime/Vdisplay.h"

// The image library: reads a picture archive on demand, decodes one picture at a
// time and keeps decoded pictures in a cache by picture number.
//
// The archive is one logical byte stream cut into part files name<k>.bin of
// 32768 bytes (all but the last). It starts with the entry count, the size of the
// load buffer and a table of (size, name) records; the entries follow back to
// back. Entry 0 is a complete JPEG whose first 623 bytes, the header shared by
// every JPEG entry, stay in scratch[0..622] for the library's whole life.
//
// The newest library answers the allocator's low-memory requests with freeCache
// until it is destroyed. Bad data never makes a read or write leave an array:
// failed reads give -1 (numbers) or nothing (data), the damaged part of a picture
// stays 0, and a picture number outside the archive gives no picture.
//
// Bad data never makes the library take much memory either: the entry count is
// bounded by the entry table's bytes, a picture gets pixels only when its entry's
// bytes can describe that many (kRawPixelsPerByte, kJpegPixelsPerByte), and the
// pixels of the cached pictures stay within kPictureBudget (pictures are purged
// to make room; a picture that still does not fit is left without pixels). The
// first damage the library meets is reported once, naming the part file.
class Vilib : public V {
public:
    // Keeps both references and opens the archive `name`.
    Vilib(const Ref<Vdisplay>& display, const Ref<String>& name);
    ~Vilib() override;

    // Closes the open part file; the next read reopens the part it needs.
    virtual void closeFile();
    // Drops the cache's reference to picture i (its pixels go when no one else holds them).
    virtual void freePicture(int32_t i);
    // getPicture(i), then its draw; 0 (nothing drawn) for a picture number outside the archive.
    virtual int32_t drawPicture(int32_t i, const IntArray& frame, int32_t stride, int32_t frameHeight,
                                int32_t x0, int32_t y0, int32_t x1, int32_t y1, fixed px, fixed py,
                                fixed scale, int32_t depth, fixed fade);
    // The cache purge: a clock sweep from clockHand over at most two rounds of the
    // cache, giving used pictures a second chance and never freeing entry 0.
    // Returns 1 once at least n bytes of pixels were released, else 0.
    virtual int32_t freeCache(int32_t n);
    // Same as freePicture.
    virtual void dropPicture(int32_t i);
    // Picture i, decoded on first use and marked used; null outside 0..entryCount-1,
    // and null when its pixels cannot be had for want of memory (it is not kept,
    // so the next call tries again).
    virtual Ref<Vpicture> getPicture(int32_t i);
    // The first entry whose name is `name` or has its characters; -1 when none.
    virtual int32_t indexOf(const Ref<String>& name);
    // Reads the archive header and entry table and decodes entry 0. Without
    // memory for the tables or the load buffer the library has no pictures.
    virtual void open(const Ref<String>& name);
    // getPicture for first..last inclusive, stopping once a purge has happened.
    virtual void preload(int32_t first, int32_t last);
    // One compact number at `position` (advancing it); -1 when the stream fails.
    virtual int32_t readNumber();
    // freePicture for first..last inclusive.
    virtual void freePictures(int32_t first, int32_t last);

    // getPicture(i) with its used mark cleared, and the purge's hand moved to it,
    // so it is the first picture the next purge frees.
    void demotePicture(int32_t i);

    Ref<StringBuffer> path;
    Ref<String> name;
    Ref<InputStream> partStream;
    int32_t partNumber = -1;
    int32_t position = 0;
    uint8_t purged = 0;
    int32_t clockHand = 0;
    ByteArray scratch;
    int32_t entryCount = 0;
    RefArray<String> names;
    IntArray offsets;
    RefArray<Vpicture> cache;
    Ref<Vdisplay> display;

    // Size of the shared JPEG header at the start of scratch.
    static constexpr int32_t kSharedHeaderSize = 623;
    // Bytes in every part file but the last.
    static constexpr int32_t kPartSize = 32768;
    // Pictures with more pixels than this are refused (left without pixels).
    static constexpr int32_t kMaxPicturePixels = 1 << 22;
    // Bytes of pixels the cached pictures may hold at once: eight times what the
    // game's own archive needs when every picture is loaded.
    static constexpr int64_t kPictureBudget = 16 << 20;

    // Bytes of pixels the cached pictures hold now.
    int64_t cachedPixelBytes() const { return m_cachedBytes; }
    // The most pixels a picture of this library may have (kMaxPicturePixels unless
    // lowered; the fuzz targets lower it, so that a run that decodes the largest
    // pictures costs them less). Takes effect for pictures loaded after the call.
    void setPixelLimit(int32_t pixels) { m_pixelLimit = pixels; }

private:
    // The purge's clock sweep (see freeCache). With keepShared, pictures whose
    // pixels someone else holds too (a model's texture) are passed over: dropping
    // them would release nothing.
    int32_t sweep(int32_t n, bool keepShared);
    // Drops picture i from the cache, its pixels counted out of the budget (and
    // released, with releasePixels, for whoever else holds the picture).
    void dropSlot(int32_t i, bool releasePixels);
    // Whether `count` more pixels (for picture i) fit the budget, purging pictures to make room.
    bool makeRoom(int64_t count, int32_t i);
    // Whether picture i's entry, of `bytes` bytes of data, can honestly describe its pixels.
    bool plausibleSize(const Vpicture* picture, int64_t count, int32_t bytes, int32_t i);
    // Reports the first damage the library meets (`what` about entry i, or about
    // the archive when i < 0), naming the part file it lies in.
    void damaged(int32_t i, const char* what);
    void openPart(int32_t k);
    void seek(int32_t p);
    void loadPicture(int32_t i);
    // One byte of the open part, or -1.
    int32_t readPartByte();
    // One byte of the stream (moving to the next part when this one ends), or -1.
    int32_t readStreamByte();
    // Reads up to n bytes into scratch[offset..], across parts; returns the count read.
    int32_t readData(int32_t offset, int32_t n);
    // Total bytes in the part files as they are on disk.
    int64_t storedLength();
    Ref<String> partName(int32_t k);

    int64_t m_cachedBytes = 0;
    int32_t m_pixelLimit = kMaxPicturePixels;
    bool m_reportedDamage = false;
};
