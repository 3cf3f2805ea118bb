/*
 * Gives out a file's bytes up to the size it had when opened. open sets m_left from fstat, both
 * read forms and readByte take from it, and close clears it, so the calls can be mixed on one
 * stream.
 */
#include "runtime/InputStream.h"

#include <sys/stat.h>

#include "runtime/Diagnostics.h"
#include "runtime/Files.h"

bool InputStream::open(const char* name, const char** whyNot) {
    close();
    file = openDataFile(name, "rb", whyNot);
    if (!file) return false;
    struct stat info {};
    // With a size of 0 or a failed fstat the stream still opens, but every read then finds the end
    // at once.
    m_left = ::fstat(fileno(file), &info) == 0 && info.st_size > 0 ? static_cast<int64_t>(info.st_size) : 0;
    return true;
}

int32_t InputStream::read(ByteArray bytes, int32_t offset, int32_t n) {
    if (!file || !bytes.data || offset < 0 || n <= 0 || offset >= bytes.length) return -1;
    // Subtracting cannot overflow as offset + n could: length 10, offset 8 and n 5 leave 2.
    if (n > bytes.length - offset) n = bytes.length - offset;
    int32_t got = read(bytes.data + offset, n);
    return got == 0 ? -1 : got;
}

int32_t InputStream::read(void* out, int32_t n) {
    if (!file || n <= 0 || m_left <= 0) return 0;
    if (n > m_left) n = static_cast<int32_t>(m_left);
    size_t got = std::fread(out, 1, static_cast<size_t>(n), file);
    m_left -= static_cast<int64_t>(got);
    return static_cast<int32_t>(got);
}

int32_t InputStream::readByte() {
    if (!file || m_left <= 0) return -1;
    int c = std::fgetc(file);
    if (c == EOF) return -1;
    --m_left;
    return c;
}

void InputStream::close() {
    if (file) std::fclose(file);
    file = nullptr;
    m_left = 0;
}

Ref<InputStream> openStream(const char* name, const char** whyNot) {
    Ref<InputStream> stream(new InputStream());
    if (!stream->open(name, whyNot)) return nullptr;
    return stream;
}

Ref<InputStream> openDataStream(const char* name) {
    const char* why = nullptr;
    Ref<InputStream> stream = openStream(name, &why);
    if (!stream) reportDataFile(name, why);
    return stream;
}
