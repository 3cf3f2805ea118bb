#include "runtime/Runtime.h"

Ref<StringBuffer> scratchBuffer;
ByteArray readBuffer;
int32_t readPos = 0;
int32_t readLimit = 0;

namespace {
RuntimeHook g_modelRegistryReset = nullptr;
RuntimeHook g_tableBuilder = nullptr;
Ref<InputStream> g_readStream;
} // namespace

void setModelRegistryReset(RuntimeHook hook) {
    g_modelRegistryReset = hook;
}
void setTableBuilder(RuntimeHook hook) {
    g_tableBuilder = hook;
}

void initRuntime() {
    if (g_modelRegistryReset) g_modelRegistryReset();
    if (g_tableBuilder) g_tableBuilder();
    if (!scratchBuffer) scratchBuffer = new StringBuffer();
    if (!readBuffer.data) readBuffer = ByteArray::createRequired(512);
    readPos = 0;
    readLimit = 0;
}

void setReadStream(Ref<InputStream> stream) {
    g_readStream = std::move(stream);
}
Ref<InputStream> readStream() {
    return g_readStream;
}

namespace {
// Refills the read buffer from the stream; false, with readLimit -1, when nothing came.
bool refillReadBuffer() {
    readPos = 0;
    readLimit = g_readStream ? g_readStream->read(readBuffer, 0, readBuffer.length) : -1;
    if (readLimit > 0) return true;
    readLimit = -1;
    return false;
}

// The string's length, or -1 when it is cut off by the end of the stream (no string).
int32_t readStringLength() {
    int32_t high = readByte();
    int32_t low = readByte();
    return high < 0 || low < 0 ? -1 : (high << 8) | low;
}
} // namespace

int32_t readByte() {
    if (readPos >= readLimit && !refillReadBuffer()) return -1;
    return readBuffer.data[readPos++];
}

Ref<String> readString() {
    // A length cut off by the end of the stream reads as no string, so that a
    // truncated file ends its list instead of producing a 64 KiB name of 0xFF.
    int32_t n = readStringLength();
    if (n <= 0) return nullptr;
    if (!scratchBuffer) scratchBuffer = new StringBuffer();
    scratchBuffer->clear();
    scratchBuffer->reserve(n);
    while (n > 0) {
        if (readPos >= readLimit && !refillReadBuffer()) {
            // A stream with nothing left fails every refill: the rest reads as 0xFF.
            if (!g_readStream || g_readStream->bytesLeft() <= 0) {
                scratchBuffer->appendRepeated(static_cast<char>(0xFF), n);
                break;
            }
            scratchBuffer->appendChar(static_cast<char>(0xFF)); // a failed read: try again for the next
            --n;
            continue;
        }
        const int32_t run = n < readLimit - readPos ? n : readLimit - readPos;
        scratchBuffer->appendBytes(reinterpret_cast<const char*>(readBuffer.data + readPos), run);
        readPos += run;
        n -= run;
    }
    return scratchBuffer->toString();
}

Ref<String> readStringReference() {
    int32_t n = readStringLength();
    if (n <= 0) return nullptr;
    if (!scratchBuffer) scratchBuffer = new StringBuffer();
    scratchBuffer->clear();
    for (int32_t i = 0; i < n; ++i) {
        int32_t b = readByte();
        scratchBuffer->appendChar(static_cast<char>(b < 0 ? 0xFF : b));
    }
    return scratchBuffer->toString();
}
