// Where the window and headless runs keep the saved state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "runtime/Diagnostics.h"
#include "runtime/Files.h"
#include "shell/core/SavedStateFolder.h"
#include "shell/sdl/DesktopConfig.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable (or unsets it, for nullopt) for its lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class SaveFolder : public ::testing::Test {
protected:
    void SetUp() override { forgetReportedProblems(); }
    void TearDown() override { setSaveFolder(""); }
    fs::perms modeOf(const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; }

    TempFolder temp{"korvane-savefolder"};
    const fs::path top = temp.path();
};

// /proc takes no new files, not even from the superuser, whose permission bits
// would say it may write there: the choice is made by trying.
const char* const kTakesNoFiles = "/proc";

TEST_F(SaveFolder, TheDataFolderWhenItTakesFilesAndNothingIsLeftThere) {
    fs::create_directory(top / "data");
    std::ofstream(top / "data" / "app0.bin") << "x";
    ScopedEnv xdg("XDG_DATA_HOME", (top / "xdg").string());
    EXPECT_EQ(savedStateFolder((top / "data").string()), (top / "data").string());
    EXPECT_EQ(std::distance(fs::directory_iterator(top / "data"), {}), 1);
    EXPECT_FALSE(fs::exists(top / "xdg"));
}

// Else the data home, made private (mode 0700, missing parents too) when missing.
TEST_F(SaveFolder, ElseTheDataHomeMadePrivate) {
    {
        ScopedEnv xdg("XDG_DATA_HOME", (top / "xdg" / "share").string());
        EXPECT_EQ(savedStateFolder(kTakesNoFiles), (top / "xdg" / "share" / "korvane").string());
        EXPECT_EQ(modeOf(top / "xdg" / "share" / "korvane"), fs::perms::owner_all);
        EXPECT_EQ(modeOf(top / "xdg" / "share"), fs::perms::owner_all);
        // Once there, it is taken as it is.
        fs::permissions(top / "xdg" / "share" / "korvane", fs::perms::owner_all | fs::perms::group_read);
        EXPECT_EQ(savedStateFolder(kTakesNoFiles), (top / "xdg" / "share" / "korvane").string());
        EXPECT_EQ(modeOf(top / "xdg" / "share" / "korvane"), fs::perms::owner_all | fs::perms::group_read);
    }
    for (std::optional<std::string> unset : {std::optional<std::string>(), std::optional<std::string>("")}) {
        ScopedEnv xdg("XDG_DATA_HOME", unset);
        ScopedEnv home("HOME", (top / "home").string());
        EXPECT_EQ(savedStateFolder(kTakesNoFiles), (top / "home" / ".local" / "share" / "korvane").string());
    }
}

// When the data home cannot be made either, the run plays without saving and
// says so once.
TEST_F(SaveFolder, ElseNoFolderAndTheRunSaysSo) {
    std::ofstream(top / "a file") << "x";
    const fs::path xdgHome = top / "a file" / "share";
    ScopedEnv xdg("XDG_DATA_HOME", xdgHome.string());
    std::string why;
    EXPECT_EQ(savedStateFolder(kTakesNoFiles, &why), "");
    EXPECT_EQ(why, "a part of the path is not a folder");

    testing::internal::CaptureStderr();
    useSavedStateFolder(kTakesNoFiles);
    EXPECT_EQ(saveFolder(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "korvane: saved state folder " + (xdgHome / "korvane").string() +
                  ": a part of the path is not a folder; playing without saving\n");

    useSavedStateFolder((top).string()); // a run on a folder that takes files saves again
    EXPECT_EQ(std::string(saveFolder()), top.string() + "/");
}

// The settings file and the saved state find their folders by the same rule:
// the XDG variable, else a folder under HOME, else under the current folder.
TEST(XdgFolder, TheVariableThenHomeThenTheCurrentFolder) {
    using Env = std::optional<std::string>;
    struct Case {
        Env xdg, home;
        const char* settings;
        const char* saves;
    } cases[] = {
        {"/x", "/h", "/x/korvane/korvane.ini", "/x/korvane"},
        {"", "/h", "/h/.config/korvane/korvane.ini", "/h/.local/share/korvane"},
        {Env(), "/h", "/h/.config/korvane/korvane.ini", "/h/.local/share/korvane"},
        {Env(), "", "./.config/korvane/korvane.ini", "./.local/share/korvane"},
        {Env(), Env(), "./.config/korvane/korvane.ini", "./.local/share/korvane"},
    };
    for (const Case& c : cases) {
        ScopedEnv config("XDG_CONFIG_HOME", c.xdg), data("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(DesktopConfig::defaultPath(), c.settings);
        EXPECT_EQ(fallbackSaveFolder(), c.saves);
    }
}

} // namespace
