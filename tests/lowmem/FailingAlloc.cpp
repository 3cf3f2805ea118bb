// A test-only allocation shim, loaded with LD_PRELOAD, for the low-memory sweep
// (scripts/oom-sweep). It counts every malloc, calloc, realloc, posix_memalign,
// aligned_alloc and memalign call from the time it is loaded and can make one of
// them fail:
//
//   KORVANE_FAIL_AT=k          the k-th counted call (from 1) returns null
//   KORVANE_FAIL_MODE=once     only that call fails (the default)
//   KORVANE_FAIL_MODE=from     that call and every later one fail
//   KORVANE_FAIL_REPORT=FILE   where the shim's lines go (default: standard error)
//   KORVANE_ALLOC_COUNT=FILE   at exit, the number of counted calls is written to FILE
//
// When the first call fails, the shim writes its stack; when the program then
// dies of a signal (or is stopped by SIGTERM, as a timeout does), the signal and
// the stack of the crash:
//
//   failalloc: failed <object> <offset>
//   failalloc: signal N
//   failalloc: crashed <object> <offset>
//
// which the sweep turns into file and line with addr2line. Nothing here allocates
// through malloc: the blocks come from glibc's own entry points, and the lines are
// written with write(2).
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

constexpr int kFrames = 48;

unsigned long g_count = 0;  // counted calls so far (atomic)
unsigned long g_failAt = 0; // 0: never fail
bool g_failFrom = false;    // every call from g_failAt on fails
bool g_ready = false;       // the constructor has run: count from now on
const char* g_countFile = nullptr;
int g_reportFd = 2;

int g_failedReported = 0; // atomic: only the first failure's stack is written
// Set while the shim itself calls into the C library, whose allocations pass uncounted.
__attribute__((tls_model("initial-exec"))) __thread int t_inside = 0;

char g_altStack[64 * 1024];

void writeText(const char* text) {
    size_t n = std::strlen(text);
    while (n > 0) {
        ssize_t got = ::write(g_reportFd, text, n);
        if (got <= 0) return;
        text += got;
        n -= static_cast<size_t>(got);
    }
}

void writeNumber(char* out, unsigned long value, int base) {
    char digits[32];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value);
    while (n) *out++ = digits[--n];
    *out = 0;
}

// One line "failalloc: <label> <object> 0x<offset>" per frame. The offset is taken
// from the object's load address, which is what addr2line wants for executables
// and shared libraries alike.
void writeStack(const char* label, void* const* frames, int depth) {
    for (int i = 0; i < depth; ++i) {
        Dl_info info;
        std::memset(&info, 0, sizeof info);
        uintptr_t address = reinterpret_cast<uintptr_t>(frames[i]);
        // A return address points after the call; one byte back lies inside it.
        if (i > 0 && address > 0) --address;
        const char* object = "?";
        uintptr_t offset = address;
        if (dladdr(reinterpret_cast<void*>(address), &info) && info.dli_fname) {
            object = info.dli_fname;
            offset = address - reinterpret_cast<uintptr_t>(info.dli_fbase);
        }
        char number[32];
        writeNumber(number, offset, 16);
        writeText("failalloc: ");
        writeText(label);
        writeText(" ");
        writeText(object);
        writeText(" 0x");
        writeText(number);
        writeText("\n");
    }
}

void onSignal(int signal) {
    char number[32];
    writeNumber(number, static_cast<unsigned long>(signal), 10);
    writeText("failalloc: signal ");
    writeText(number);
    writeText("\n");
    void* frames[kFrames];
    t_inside = 1;
    int depth = backtrace(frames, kFrames);
    writeStack("crashed", frames, depth);
    // The handler was installed with SA_RESETHAND: the signal, raised again, now
    // ends the process as it would have without the shim.
    raise(signal);
}

// Counts this call and decides whether it fails (errno is then ENOMEM, as the C
// library leaves it).
bool shouldFail() {
    if (!g_ready || t_inside) return false;
    unsigned long k = __atomic_add_fetch(&g_count, 1, __ATOMIC_RELAXED);
    if (g_failAt == 0 || k < g_failAt || (k > g_failAt && !g_failFrom)) return false;
    if (!__atomic_exchange_n(&g_failedReported, 1, __ATOMIC_ACQ_REL)) {
        void* frames[kFrames];
        t_inside = 1;
        int depth = backtrace(frames, kFrames);
        writeStack("failed", frames, depth);
        t_inside = 0;
    }
    errno = ENOMEM;
    return true;
}

__attribute__((constructor)) void startShim() {
    const char* at = std::getenv("KORVANE_FAIL_AT");
    if (at && *at) g_failAt = std::strtoul(at, nullptr, 10);
    const char* mode = std::getenv("KORVANE_FAIL_MODE");
    g_failFrom = mode && std::strcmp(mode, "from") == 0;
    g_countFile = std::getenv("KORVANE_ALLOC_COUNT");
    const char* report = std::getenv("KORVANE_FAIL_REPORT");
    if (report && *report) {
        int fd = ::open(report, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) g_reportFd = fd;
    }

    // backtrace() loads the unwinder on its first use, through malloc: do that now,
    // uncounted, so that the stack of a failed call can always be taken.
    void* frames[4];
    t_inside = 1;
    backtrace(frames, 4);
    t_inside = 0;

    if (g_failAt) {
        stack_t alternate;
        std::memset(&alternate, 0, sizeof alternate);
        alternate.ss_sp = g_altStack;
        alternate.ss_size = sizeof g_altStack;
        sigaltstack(&alternate, nullptr);
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = onSignal;
        action.sa_flags = SA_RESETHAND | SA_ONSTACK;
        const int signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM};
        for (int signal : signals) sigaction(signal, &action, nullptr);
    }
    g_ready = true;
}

__attribute__((destructor)) void stopShim() {
    if (!g_countFile) return;
    int fd = ::open(g_countFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char number[32];
    writeNumber(number, __atomic_load_n(&g_count, __ATOMIC_RELAXED), 10);
    size_t n = std::strlen(number);
    number[n++] = '\n';
    ssize_t written = ::write(fd, number, n);
    (void)written;
    ::close(fd);
}

} // namespace

extern "C" {

void* malloc(size_t size) {
    return shouldFail() ? nullptr : __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    return shouldFail() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
    // realloc(block, 0) frees the block: it asks for nothing.
    if (block && size == 0) return __libc_realloc(block, 0);
    return shouldFail() ? nullptr : __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size) {
    return shouldFail() ? nullptr : __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    return shouldFail() ? nullptr : __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    if (shouldFail()) return ENOMEM;
    void* block = __libc_memalign(alignment, size);
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}
}
