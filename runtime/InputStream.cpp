#include "runtime/InputStream.h"

#include "runtime/Files.h"

bool InputStream::open(const char* name) {
    close();
    file = openDataFile(name, "rb");
    return file != nullptr;
}

int32_t InputStream::read(ByteArray bytes, int32_t offset, int32_t n) {
    if (!file || !bytes.data || offset < 0 || n <= 0 || offset >= bytes.length) return -1;
    if (n > bytes.length - offset) n = bytes.length - offset;
    size_t got = std::fread(bytes.data + offset, 1, static_cast<size_t>(n), file);
    return got == 0 ? -1 : static_cast<int32_t>(got);
}

int32_t InputStream::readByte() {
    if (!file) return -1;
    int c = std::fgetc(file);
    return c == EOF ? -1 : c;
}

void InputStream::close() {
    if (file) std::fclose(file);
    file = nullptr;
}

Ref<InputStream> openStream(const char* name) {
    Ref<InputStream> stream(new InputStream());
    if (!stream->open(name)) return nullptr;
    return stream;
}
