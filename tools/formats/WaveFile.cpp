/*
 * Builds the complete wave file in memory and writes it in one go, laying integers down byte by
 * byte so the result does not depend on the host's byte order.
 */
#include "tools/formats/WaveFile.h"

#include <cstdio>

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
// Copies exactly four characters and no terminator, which is why "fmt " carries a space.
void putTag(std::vector<uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

std::vector<uint8_t> encodeWave(const std::vector<int16_t>& samples, int rate) {
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(kWaveHeaderSize + dataBytes);
    putTag(out, "RIFF");
    // The RIFF size leaves out the tag and the size field itself: 44 - 8 = 36. For 1000 samples it
    // is 2036, in a file of 2044 bytes.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, uint32_t(rate));
    put32(out, uint32_t(rate) * 2); // bytes per second
    put16(out, 2);                  // block alignment
    put16(out, 16);                 // bits per sample
    putTag(out, "data");
    put32(out, dataBytes);
    for (int16_t s : samples) put16(out, uint16_t(s));
    return out;
}

bool writeWave(const std::string& path, const std::vector<int16_t>& samples, std::string& error) {
    std::vector<uint8_t> bytes = encodeWave(samples);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; its result also
    // counts, since buffered data may fail only then.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) error = "cannot write " + path;
    return ok;
}
