/*
 * Pins down how problems are worded and written to stderr, and which paths the file openers
 * accept. The reporting tests share one record of lines already written, so each clears it before
 * capturing stderr and again at the end. Fatal calls run in a child process, because they end the
 * process they run in. The file tests get a fresh folder and pass one table of paths first through
 * the reading opener, then through the creating one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/Diagnostics.h"
#include "runtime/Files.h"
#include "support/TempFolder.h"

namespace {

// Returns a copy, since the local buffer ends with the call. A line past 255 characters would come
// back cut short, so expected texts must stay below that.
std::string format(const char* what, const char* subject, const char* reason) {
    char line[256];
    formatProblem(line, sizeof line, what, subject, reason);
    return line;
}

TEST(Diagnostics, LinesNameWhatTheSubjectAndTheReason) {
    EXPECT_EQ(format("data file", "/d/p3d.bin", "not a regular file"),
              "korvane: data file /d/p3d.bin: not a regular file");
    // A null reason drops the second colon along with the text, as does the empty one below; a
    // null subject leaves no double space.
    EXPECT_EQ(format("bad value for", "--frames", nullptr), "korvane: bad value for --frames");
    EXPECT_EQ(format("out of memory", nullptr, "stopping"), "korvane: out of memory: stopping");
    EXPECT_EQ(format(nullptr, "--x", ""), "korvane: --x");

    // Names read from damaged files cannot break the line.
    EXPECT_EQ(format("data file", "/d/app0.bin", "picture 'a\nb\x1b[2J' cut short"),
              "korvane: data file /d/app0.bin: picture 'a?b?[2J' cut short");

    char small[16];
    // The result counts the characters kept, without the terminator: 16 bytes hold "korvane: "
    // (9), "a long" (6) and the final zero.
    EXPECT_EQ(formatProblem(small, sizeof small, "a long explanation", "of", "everything"), 15);
    EXPECT_STREQ(small, "korvane: a long"); // cut short, still terminated
}

TEST(Diagnostics, EachLineIsWrittenOnce) {
    forgetReportedProblems();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(reportProblem("data file", "/x/layout", "damaged"));
    EXPECT_FALSE(reportProblem("data file", "/x/layout", "damaged"));
    // The same subject with another reason is a new line, so it is written and brings the count to
    // 2.
    EXPECT_TRUE(reportProblem("data file", "/x/layout", "cut short"));
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, "korvane: data file /x/layout: damaged\nkorvane: data file /x/layout: cut short\n");
    EXPECT_EQ(reportedProblemCount(), 2);
    forgetReportedProblems();
}

TEST(Diagnostics, DataFilesAreNamedByTheirWholePath) {
    ASSERT_TRUE(setProgramFolder("/some/data"));
    forgetReportedProblems();
    testing::internal::CaptureStderr();
    reportDataFile("/p3d.bin", "damaged");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "korvane: data file /some/data/p3d.bin: damaged\n");
    forgetReportedProblems();
    // The program folder outlives the test, so it is set to a relative one again before other
    // tests resolve paths.
    setProgramFolder("./");
}

TEST(DiagnosticsDeath, FatalProblemsEndWithTheirStatusAfterTheHook) {
    // The hook is installed in the child only, so it does not carry over to later tests.
    EXPECT_EXIT(
        {
            setFatalMessageHook([](const char* line) { std::fprintf(stderr, "[dialog] %s\n", line); });
            fatalProblem(2, "unknown option", "--fast", nullptr);
        },
        testing::ExitedWithCode(2),
        "korvane: unknown option --fast\n\\[dialog\\] korvane: unknown option --fast");
}

TEST(DiagnosticsDeath, AFatalTextOfSeveralLinesIsWrittenLineByLineAndShownOnce) {
    // The anchors make the pattern cover all of stderr, so a second hook call or a stray line
    // would fail the match.
    EXPECT_EXIT(
        {
            setFatalMessageHook([](const char* text) { std::fprintf(stderr, "[dialog] <%s>\n", text); });
            fatalLine(2,
                      "korvane: data file /d/p3d.bin: no such file\nkorvane: data file /d/layout: cut short");
        },
        testing::ExitedWithCode(2),
        "^korvane: data file /d/p3d.bin: no such file\nkorvane: data file /d/layout: cut short\n"
        "\\[dialog\\] <korvane: data file /d/p3d.bin: no such file\nkorvane: data file /d/layout: cut "
        "short>\n$");
}

// A folder holding one file of each kind: a plain file "ok", a FIFO, links to
// the plain file and to a device.
class FileKinds : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::FILE* f = std::fopen(plain.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("ok", f);
        std::fclose(f);
        std::filesystem::create_symlink("/dev/urandom", folder / "random");
        std::filesystem::create_symlink(plain, link);
    }
    // Members are initialised in this order: the folder must exist before the paths built from it,
    // and it is destroyed last.
    TempFolder temp{"korvane-kinds"};
    const std::filesystem::path folder = temp.path();
    const std::string fifo = (folder / "fifo").string();
    const std::string plain = (folder / "plain").string();
    const std::string link = (folder / "link").string();
    const std::string random = (folder / "random").string();
};

// Checks an open's answer: refused for `reason` (null: opened). True when it was opened.
bool checkOpened(std::FILE* file, const char* why, const char* reason, const std::string& path) {
    if (!reason) {
        EXPECT_NE(file, nullptr) << path;
        return file != nullptr;
    }
    EXPECT_EQ(file, nullptr) << path;
    EXPECT_STREQ(why, reason) << path;
    // Reached with a file only when the check above has failed; closing it keeps the remaining
    // cases from leaking handles.
    if (file) std::fclose(file);
    return false;
}

// Only regular files are opened, for reading or to be written (made or emptied);
// the rest are refused at once and left as they were.
TEST_F(FileKinds, OnlyRegularFilesAreOpenedAndTheRestRefusedWithoutBlocking) {
    struct Case {
        std::string path;
        const char* readReason;  // null: opened
        const char* writeReason; // null: opened, and emptied
    } cases[] = {
        {plain, nullptr, nullptr},
        {link, nullptr, nullptr},
        {fifo, "not a regular file", "not a regular file"},
        {random, "not a regular file", "not a regular file"},
        {"/dev/null", "not a regular file", "not a regular file"},
        {folder.string(), "a folder, not a file", "a folder, not a file"},
        {(folder / "missing").string(), "no such file", nullptr},
        {(folder / "none" / "file").string(), "no such file", "no such folder"},
    };
    // Reading comes first because the second loop changes the folder: it replaces "ok" with "new"
    // and creates "missing". A FIFO opened in blocking mode would hang here, as nothing holds its
    // other end.
    for (const Case& c : cases) {
        const char* why = nullptr;
        std::FILE* file = openRegularFile(c.path.c_str(), &why);
        if (!checkOpened(file, why, c.readReason, c.path)) continue;
        EXPECT_EQ(std::fgetc(file), 'o');
        std::fclose(file);
    }
    for (const Case& c : cases) {
        const char* why = nullptr;
        std::FILE* file = createRegularFile(c.path.c_str(), &why);
        if (!checkOpened(file, why, c.writeReason, c.path)) continue;
        EXPECT_GE(std::fputs("new", file), 0);
        EXPECT_EQ(std::fclose(file), 0);
        // Three bytes prove the file was emptied: appending to "ok" would give 5, and the link
        // case, which writes to the same file again, would give more still.
        EXPECT_EQ(std::filesystem::file_size(c.path), 3u) << c.path;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

} // namespace
