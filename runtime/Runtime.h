#pragma once
#include <cstdint>

#include "runtime/CountedArray.h"
#include "runtime/InputStream.h"
#include "runtime/StringBuffer.h"

// Runtime start-up and the shared buffered reading of files.
//
// initRuntime empties the model and material registries, builds the sine table
// when there is none, creates the shared scratch string buffer and the 512-byte
// read buffer on first use, and rewinds the read buffer. It is run before the
// model package is read and again at the start of every model-file read. Without
// memory for the tables and buffers the program stops (fatalOutOfMemory).
void initRuntime();

// Layers above the runtime take part in initRuntime through these hooks: the
// model package empties its registries, the number layer builds its table.
using RuntimeHook = void (*)();
void setModelRegistryReset(RuntimeHook hook);
void setTableBuilder(RuntimeHook hook);

// The shared reading state (created by the first initRuntime).
extern Ref<StringBuffer> scratchBuffer;
extern ByteArray readBuffer;
extern int32_t readPos;
extern int32_t readLimit;

// The stream that readByte refills from; null makes every read fail.
void setReadStream(Ref<InputStream> stream);
Ref<InputStream> readStream();

// The next byte of the current stream as 0..255, or -1 at its end or on a failed
// read (every later call tries to refill again).
int32_t readByte();
// A 16-bit big-endian length n, then n bytes: null for n = 0, otherwise a new
// String (bytes past the end of the data count as 0xFF). A length cut off by the
// end of the stream gives null as well. The bytes are taken from the read buffer
// a run at a time.
Ref<String> readString();
// readString done the plain way, one readByte a byte: the reference it is tested against.
Ref<String> readStringReference();
