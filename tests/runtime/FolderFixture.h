#pragma once
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "runtime/Diagnostics.h"
#include "runtime/Files.h"
#include "runtime/Runtime.h"
#include "runtime/Vdisplay.h"
#include "support/TempFolder.h"

// A display that only offers the file operations.
struct FileDisplay : Vdisplay {
    String* deviceName() override { return intern("PocketPC"); }
    bool requestPaint(const IntArray&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {
        return true;
    }
    void playWave(const char*) override {}
};

// Each test gets an empty program folder of its own, which also holds the
// saved state, and a fresh record of the problems reported.
class FolderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(setProgramFolder(folder.string().c_str()));
        setSaveFolder("");
        forgetReportedProblems();
    }
    void TearDown() override { setSaveFolder(""); }

    void writeRaw(const char* name, const void* bytes, size_t n) {
        std::FILE* f = std::fopen((folder / name).string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes, 1, n, f);
        std::fclose(f);
    }

    TempFolder temp{"korvane-files"};
    const std::filesystem::path folder = temp.path();
    Ref<FileDisplay> display{new FileDisplay()};
};

// Lowers the file size limit for its lifetime: a write past it fails with
// EFBIG (the signal it would raise is ignored meanwhile). Holds for every user.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = m_old;
        lower.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_handler)(int) = SIG_DFL;
};
