/*
 * Reads a picture archive stored as numbered part files and keeps decoded pictures in a cache with
 * a memory budget. open reads the entry table into names and offsets; getPicture then loads on
 * demand through loadPicture, which seeks to the entry, reads it into scratch and decodes it.
 * position is an offset into the archive as a whole, and the reading methods share it with
 * partStream and partNumber, so one read depends on where the last one stopped. sweep evicts
 * pictures, either for makeRoom or when the allocator asks through the low-memory hook.
 */
#include "media/Vilib.h"

#include <cstdio>

#include "media/CompactNumber.h"
#include "media/JpegDecode.h"
#include "media/PictureCodes.h"
#include "runtime/Allocator.h"
#include "runtime/Diagnostics.h"
#include "runtime/Files.h"

namespace {

// The library that answers the allocator's low-memory requests.
Vilib* g_liveLibrary = nullptr;

int freeLiveCache(int32_t size) {
    return g_liveLibrary ? g_liveLibrary->freeCache(size) : 0;
}

} // namespace

// The hook is set before open, so memory running low while the tables load already reaches this
// library. The library built last is the one that answers.
Vilib::Vilib(const Ref<Vdisplay>& display, const Ref<String>& name) : display(display) {
    g_liveLibrary = this;
    setLowMemoryHook(freeLiveCache);
    open(name);
}

Vilib::~Vilib() {
    // A newer library may have taken over the hook; it must then stay in place.
    if (g_liveLibrary == this) {
        g_liveLibrary = nullptr;
        setLowMemoryHook(nullptr);
    }
    if (partStream) partStream->close();
}

// Builds the name in the shared path buffer, which open creates before the first call: name "pics"
// and part 2 give "/pics2.bin".
Ref<String> Vilib::partName(int32_t k) {
    path->clear();
    path->appendChar('/');
    path->appendString(name);
    path->appendInt(k);
    path->appendCString(".bin");
    return path->toString();
}

void Vilib::openPart(int32_t k) {
    Ref<String> file = partName(k);
    if (partStream) partStream->close();
    const char* why = nullptr;
    partStream = openStream(file.get(), &why);
    // Each part covers 32768 bytes of the archive, so part 2 starts at position 65536. partNumber
    // is set even when opening fails, which keeps a forward seek in that part from trying again.
    position = static_cast<int32_t>(static_cast<uint32_t>(k) << 15);
    partNumber = k;
    if (!partStream && !m_reportedDamage) {
        m_reportedDamage = true;
        reportDataFile(file->text, why);
    }
}

// Only the first damage is reported. The part named is the one where the entry starts: offset
// 70000 lies in part 2. A negative i means the archive as a whole.
void Vilib::damaged(int32_t i, const char* what) {
    if (m_reportedDamage) return;
    m_reportedDamage = true;
    char reason[512];
    if (i < 0) {
        std::snprintf(reason, sizeof reason, "%s", what);
    } else {
        const char* entryName = i < names.length && names[i] ? names[i]->text : "";
        std::snprintf(reason, sizeof reason, "picture '%s' (entry %d) %s", entryName, i, what);
    }
    int32_t start = i >= 0 && i < offsets.length ? offsets[i] : 0;
    reportDataFile(partName(start > 0 ? start >> 15 : 0)->text, reason);
}

void Vilib::closeFile() {
    if (partStream) partStream->close();
    partStream = nullptr;
    // No valid position belongs to part -1, so the next seek opens its part afresh.
    partNumber = -1;
}

int32_t Vilib::readPartByte() {
    return partStream ? partStream->readByte() : -1;
}

int32_t Vilib::readStreamByte() {
    int32_t b = readPartByte();
    // At the end of a full part, position is already the start of the next one, so this seek opens
    // it. In a short last part the seek changes nothing and the second read fails too.
    if (b < 0) {
        seek(position);
        b = readPartByte();
        if (b < 0) return -1;
    }
    ++position;
    return b;
}

int32_t Vilib::readNumber() {
    bool complete = false;
    int32_t value = readCompactNumber([this] { return readStreamByte(); }, complete);
    return complete ? value : -1;
}

// The stream is only read forwards, so going back reopens the part and skips from its start:
// position 70000 means part 2 and 4464 bytes to skip. Skipped bytes land in scratch behind the
// shared header, which must survive for later pictures, but anything else loaded there is
// overwritten.
void Vilib::seek(int32_t p) {
    if (partNumber != p >> 15 || p < position) openPart(p >> 15);
    int32_t room = scratch.length - kSharedHeaderSize;
    while (position < p && room > 0) {
        int32_t n = p - position < room ? p - position : room;
        int32_t got = partStream ? partStream->read(scratch, kSharedHeaderSize, n) : -1;
        if (got <= 0) break;
        position += got;
    }
}

// Reads into scratch at offset, across part borders, and returns the bytes got. Fewer than n come
// back when scratch is too small or the archive ends.
int32_t Vilib::readData(int32_t offset, int32_t n) {
    if (offset < 0 || offset >= scratch.length || n <= 0) return 0;
    if (n > scratch.length - offset) n = scratch.length - offset;
    int32_t total = 0;
    while (total < n) {
        int32_t got = partStream ? partStream->read(scratch, offset + total, n - total) : -1;
        if (got <= 0) {
            // At a part border the seek has nothing to skip, so the bytes already gathered in
            // scratch stay intact.
            seek(position); // the part has ended: move on to the next one
            got = partStream ? partStream->read(scratch, offset + total, n - total) : -1;
            if (got <= 0) break; // no progress: the archive is cut short
        }
        position += got;
        total += got;
    }
    return total;
}

int64_t Vilib::storedLength() {
    int64_t total = 0;
    for (int32_t k = 0;; ++k) {
        Ref<String> file = partName(k);
        std::FILE* f = openDataFile(file->text, "rb");
        if (!f) break;
        long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : 0;
        std::fclose(f);
        if (size > 0) total += size;
        // Only a full part can have a successor.
        if (size != kPartSize) break;
    }
    return total;
}

void Vilib::open(const Ref<String>& archiveName) {
    name = archiveName;
    path = new StringBuffer();
    openPart(0);

    int32_t n = readNumber();
    if (n < 0) n = 0;
    int32_t size = readNumber();
    if (size < 0 && partStream) damaged(-1, "cut short before its entry table");
    // The load buffer never needs to be larger than the whole archive plus the
    // shared header, whatever the header asks for.
    int64_t limit = storedLength() + kSharedHeaderSize;
    if (size > limit) size = static_cast<int32_t>(limit);

    // Every record takes at least two bytes of the first part, where the whole
    // table lies, so a count beyond that is damage.
    const int32_t claimed = n;
    int64_t tableRoom = partStream ? partStream->bytesLeft() / 2 : 0;
    if (n > tableRoom) n = static_cast<int32_t>(tableRoom);
    cache = RefArray<Vpicture>::create(n);
    names = RefArray<String>::create(n);
    // One more than the entries, so that offsets[i + 1] ends the last entry as well.
    offsets = IntArray::create(n + 1);
    if (size > 0) scratch = ByteArray::create(size);
    if (cache.unallocated() || names.unallocated() || offsets.unallocated() || scratch.unallocated()) {
        // No memory for the tables or the load buffer: a library without pictures.
        cache.reset();
        names.reset();
        offsets.reset();
        scratch.reset();
        entryCount = 0;
        return;
    }

    // The entry table: sizes and names. A table cut short keeps the records read.
    int32_t complete = 0;
    for (int32_t i = 1; i <= n; ++i) {
        int32_t entrySize = readNumber();
        int32_t length = readPartByte();
        if (entrySize < 0 || length < 0) break;
        char text[256];
        int32_t got = length > 0 && partStream ? partStream->read(text, length) : 0;
        if (got != length) break;
        // Holds a size for now; the loop after the table turns sizes into offsets.
        offsets[i] = entrySize;
        names[i - 1] = String::fromBytes(text, length);
        // readPartByte and the direct read leave position alone, so the name and its length byte
        // are counted here.
        position += length + 1;
        complete = i;
    }
    entryCount = complete;
    if (complete < claimed) {
        char reason[96];
        std::snprintf(reason, sizeof reason, "entry table cut short: %d of %d entries", complete, claimed);
        damaged(-1, reason);
    }
    // The first entry starts right behind the table: position 100 with sizes 40 and 60 gives
    // offsets 100, 140 and 200.
    offsets[0] = position;
    // Offsets come from the file: their sums wrap rather than overflow.
    for (int32_t i = 1; i <= entryCount; ++i) offsets[i] = wrapAdd(offsets[i], offsets[i - 1]);
    // Entry 0 brings the shared header into the front of scratch, so it has to be loaded before
    // the others.
    if (entryCount > 0) loadPicture(0);
}

// Reads the entry's small header, then its data, and decodes into a new picture that takes the
// cache slot. Apart from the case of no memory for pixels, even a damaged picture is cached, if
// need be without pixels, so it is not loaded again at each request.
void Vilib::loadPicture(int32_t i) {
    seek(offsets[i]);
    Ref<Vpicture> picture(new Vpicture());
    int32_t kind = readNumber();
    picture->kind = static_cast<uint8_t>(kind);
    picture->width = static_cast<int16_t>(readNumber());
    picture->height = static_cast<int16_t>(readNumber());
    picture->anchorX = static_cast<int16_t>(readNumber());
    picture->anchorY = static_cast<int16_t>(readNumber());

    int32_t g = wrapAdd(offsets[i + 1], -position); // bytes left in the entry
    // Entry 0 fills scratch from the start, shared header included; the others go behind that
    // header and leave it in place.
    int32_t d = i == 0 ? 0 : kSharedHeaderSize;
    int32_t alphaLength = 0;
    if (picture->kind == 'j') {
        int32_t before = position;
        alphaLength = readNumber();
        // The alpha length is itself part of the entry, so its bytes come off the data still to
        // read.
        g -= position - before;
        if (alphaLength == 0) picture->opaque = 1;
    } else if (picture->kind == 'o') {
        // Kind 'o' has the same codes as 'r' and differs only in the opaque mark.
        picture->opaque = 1;
        picture->kind = 'r';
    }
    if (g < 0) g = 0;
    int32_t got = readData(d, g);
    int32_t e = d + got; // end of the entry's data in scratch
    if (got < g) damaged(i, g > scratch.length - d ? "does not fit the load buffer" : "is cut short");
    if (picture->kind != 'j' && picture->kind != 'r') {
        char what[48];
        std::snprintf(what, sizeof what, "has an unknown kind (%d)", kind);
        damaged(i, what);
    }

    int32_t w = picture->width, h = picture->height;
    int64_t count = w > 0 && h > 0 ? static_cast<int64_t>(w) * h : 0;
    // The size is checked first, so an implausible claim evicts nothing.
    if (count > 0 && plausibleSize(picture.get(), count, got, i) && makeRoom(count, i)) {
        picture->pixels = IntArray::create(static_cast<int32_t>(count));
        if (picture->pixels.unallocated()) return; // not kept: the next getPicture tries again
        m_cachedBytes += 4 * count;
    }

    auto* pixels = reinterpret_cast<uint32_t*>(picture->pixels.data);
    int32_t pixelCount = pixels ? picture->pixels.length : 0;
    CodesFit fit = CodesFit::Exact;
    if (picture->kind == 'j' && pixels && scratch.length > 166) {
        uint8_t* header = scratch.data;
        // The pictures share one JPEG header, so each writes its own height and width into it,
        // high byte first, before decoding: 640 becomes 2 and 128.
        header[163] = static_cast<uint8_t>(h >> 8);
        header[164] = static_cast<uint8_t>(h);
        header[165] = static_cast<uint8_t>(w >> 8);
        header[166] = static_cast<uint8_t>(w);
        // The alpha codes are the last bytes of the entry: with e = 1000 and 40 alpha bytes the
        // JPEG data ends at 960. A length that does not fit leaves everything to the JPEG and no
        // codes, which is then reported as ending early.
        int32_t jpegEnd = alphaLength > 0 && alphaLength <= e - d ? e - alphaLength : e;
        if (alphaLength < 0) jpegEnd = e;
        JpegProblem problem;
        bool decoded = decodeJpeg(scratch.data, jpegEnd, picture.get(), &problem);
        if (problem.text[0]) damaged(i, problem.text);
        if (decoded && alphaLength != 0)
            fit = applyAlphaCodes(pixels, pixelCount, scratch.data + jpegEnd, e - jpegEnd);
        if (fit != CodesFit::Exact)
            damaged(i, fit == CodesFit::RanPast ? "has alpha codes past its last pixel"
                                                : "has alpha codes that end before its last pixel");
    } else if (picture->kind == 'r' && pixels) {
        // Raw codes start behind the shared header for entry 0 too, although its data was read to
        // the start of scratch.
        fit = decodeRawCodes(pixels, pixelCount, scratch.data + kSharedHeaderSize, e - kSharedHeaderSize);
        if (fit != CodesFit::Exact)
            damaged(i, fit == CodesFit::RanPast ? "has codes past its last pixel"
                                                : "has codes that end before its last pixel");
    }
    if (cache[i]) dropSlot(i, false);
    cache[i] = picture;
}

// Ten bytes of raw codes can describe at most 240 pixels, so 20 x 12 passes and 16 x 16 does not.
bool Vilib::plausibleSize(const Vpicture* picture, int64_t count, int32_t bytes, int32_t i) {
    int64_t perByte = picture->kind == 'j' ? kJpegPixelsPerByte : kRawPixelsPerByte;
    if (count <= m_pixelLimit && count <= perByte * bytes) return true;
    char what[128];
    std::snprintf(what, sizeof what, "claims %d x %d pixels from %d bytes%s; left blank", picture->width,
                  picture->height, bytes, count > m_pixelLimit ? ", more than a picture may have" : "");
    damaged(i, what);
    return false;
}

bool Vilib::makeRoom(int64_t count, int32_t i) {
    int64_t over = m_cachedBytes + 4 * count - kPictureBudget;
    if (over > 0) {
        purged = 1;
        // Pixels also held elsewhere are passed over, since dropping them would free no memory.
        sweep(static_cast<int32_t>(over), true);
    }
    // The budget decides, not the result of sweep.
    if (m_cachedBytes + 4 * count <= kPictureBudget) return true;
    char what[96];
    std::snprintf(what, sizeof what, "left blank: the pictures would need more than %lld MB at once",
                  static_cast<long long>(kPictureBudget >> 20));
    damaged(i, what);
    return false;
}

Ref<Vpicture> Vilib::getPicture(int32_t i) {
    if (i < 0 || i >= entryCount) return nullptr;
    if (!cache[i]) loadPicture(i);
    // Still null when there was no memory for the pixels.
    Ref<Vpicture> picture = cache[i];
    if (picture) picture->used = 1;
    return picture;
}

int32_t Vilib::drawPicture(int32_t i, const IntArray& frame, int32_t stride, int32_t frameHeight, int32_t x0,
                           int32_t y0, int32_t x1, int32_t y1, fixed px, fixed py, fixed scale, int32_t depth,
                           fixed fade) {
    Ref<Vpicture> picture = getPicture(i);
    if (!picture) return 0;
    return picture->draw(frame, stride, frameHeight, x0, y0, x1, y1, px, py, scale, depth, fade);
}

// Unlike makeRoom, this also drops pictures whose pixels are shared. Setting purged ends
// preloading.
int32_t Vilib::freeCache(int32_t n) {
    purged = 1;
    return sweep(n, false);
}

// m_cachedBytes counts pixels held through the slots, so they are taken off here even if another
// holder keeps them alive. With releasePixels the picture object itself loses its array, which
// everyone holding that object sees.
void Vilib::dropSlot(int32_t i, bool releasePixels) {
    Vpicture* picture = cache[i].get();
    if (picture && picture->pixels.data) {
        m_cachedBytes -= 4 * static_cast<int64_t>(picture->pixels.length);
        if (releasePixels) picture->pixels.reset();
    }
    cache[i] = nullptr;
}

// Goes round the slots from clockHand: a picture used since the last pass only loses its mark, an
// unmarked one is dropped. Two rounds are allowed, so pictures marked in the first can go in the
// second. Returns 1 once n bytes are dropped, 0 if the rounds end before that, even when some
// were.
int32_t Vilib::sweep(int32_t n, bool keepShared) {
    int32_t slots = cache.length < entryCount ? cache.length : entryCount;
    if (slots <= 0) return 0;
    if (clockHand < 0 || clockHand >= slots) clockHand = 0;
    int32_t i = clockHand;
    for (int32_t visit = 0; visit < 2 * slots; ++visit) {
        Vpicture* picture = cache[i].get();
        // Slot 0 is never evicted.
        if (picture && i != 0) {
            if (picture->used) {
                picture->used = 0;
            } else if (picture->pixels.data && !(keepShared && picture->pixels.count() > 1)) {
                // A 16 x 16 picture counts 1024 bytes, enough to meet a request for 1000.
                n -= 4 * picture->pixels.length;
                dropSlot(i, true);
                if (n <= 0) {
                    clockHand = i;
                    return 1;
                }
            }
        }
        i = i + 1 == slots ? 0 : i + 1;
    }
    clockHand = i;
    return 0;
}

// The pixels stay with whoever still holds the picture.
void Vilib::freePicture(int32_t i) {
    if (i >= 0 && i < entryCount) dropSlot(i, false);
}

void Vilib::dropPicture(int32_t i) {
    freePicture(i);
}

// The first match wins; comparing the references first saves comparing characters.
int32_t Vilib::indexOf(const Ref<String>& entryName) {
    for (int32_t i = 0; i < entryCount; ++i)
        if (names[i] && (names[i] == entryName || names[i]->equals(entryName.get()))) return i;
    return -1;
}

void Vilib::preload(int32_t first, int32_t last) {
    // Stops once something has been purged, as loading on would push out pictures loaded before.
    for (int32_t i = first; i <= last && !purged; ++i) getPicture(i);
}

void Vilib::freePictures(int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; ++i) freePicture(i);
}

void Vilib::demotePicture(int32_t i) {
    Ref<Vpicture> picture = getPicture(i);
    if (!picture) return;
    // Clears the mark getPicture has just set and points the hand here, so the next sweep looks at
    // this picture first. One not in the cache is loaded for this.
    picture->used = 0;
    clockHand = i;
}
