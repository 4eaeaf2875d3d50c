// Files created for writing replace the file they name as one whole new version: what they do
// to the permissions, owner and links of that file, what they refuse to replace, what a killed
// save leaves, and the reasons the system gives for a failure.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "platform/base/codepage.h"
#include "platform/files/file_replacement.h"
#include "platform/files/winbase.h"
#include "tests/support/save_faults.h"
#include "tests/support/scoped_env.h"

namespace fs = std::filesystem;
using komalore_test::SaveStep;
using komalore_test::ScopedEnv;

namespace {

// Returns a file's bytes. A file that can't be opened gives an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the file or cuts it to nothing, then writes the bytes.
void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// lstat looks at the path itself without following links. 07777 keeps the permission bits plus
// setuid, setgid and sticky. 0xFFFFFFFF is returned for a missing path, a value no mode can have.
unsigned ModeOf(const fs::path& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFFFFFF;
}

// Sorted, so comparisons don't depend on directory order. Dot files are listed too, so any
// temporary a save left behind shows up.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A save as the program makes one: create, write in one piece, close. ERROR_SUCCESS or the
// last error of the call that failed.
DWORD Save(const char* programPath, const std::string& bytes) {
    // A "C:\" path maps into the drive folder set in the fixture. Share mode 0 with CREATE_ALWAYS
    // is the save under test: the tests show the new version replaces the old one only when the
    // handle is closed.
    HANDLE h = CreateFileA(programPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The error is read straight after the failing call, before another call can overwrite it.
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
        const DWORD error = GetLastError();
        // The handle is closed even after a failed write, but the write's error is the one
        // returned.
        CloseHandle(h);
        return error;
    }
    // Closing is where the new version is put in place, so a failed close means a failed save and
    // its error is returned.
    return CloseHandle(h) ? ERROR_SUCCESS : GetLastError();
}

std::string FullPathOf(const char* programPath) {
    char buffer[4096];
    const DWORD length = GetFullPathNameA(programPath, sizeof buffer, buffer, nullptr);
    // The call returns 0 on failure, or the size it needs when the buffer is too small. Either
    // case gives "(none)", which never matches a real path.
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string("(none)");
}

std::string ReasonFor(DWORD error) {
    char buffer[512];
    // The system text for an error code, in the program's code page, with no inserts filled in. A
    // length of 0 on failure gives an empty string.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        buffer, sizeof buffer, nullptr);
    return std::string(buffer, length);
}

// A drive folder and a folder beside it, for the targets of links.
class SaveFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // The root is named by process id only. Removing it first clears anything an earlier run
        // with the same id left behind.
        root_ = fs::temp_directory_path() / ("komalore-save-test-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(drive_ = root_ / "drive");
        fs::create_directories(elsewhere_ = root_ / "elsewhere");
        // The ScopedEnv points the drive variable at this test's drive folder until it is reset.
        drivePath_.emplace("KOMALORE_DRIVE_C", drive_.string());
    }
    void TearDown() override {
        drivePath_.reset();
        std::error_code ec;
        // Some tests make files and folders without write permission, which would block removal.
        // So owner rights are added back to every entry first, without following links. The
        // error_code forms keep TearDown from throwing.
        for (const auto& entry : fs::recursive_directory_iterator(root_, ec)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ec);
        }
        fs::remove_all(root_, ec);
    }

    fs::path root_, drive_, elsewhere_;
    std::optional<ScopedEnv> drivePath_;
};

}  // namespace

TEST_F(SaveFolders, AReplacedFileKeepsItsPermissionBitsAndANewOneGetsTheUsersDefault) {
    // 0604 gives others more rights than the group, which shows the bits are kept as they are, not
    // worked out from some rule.
    for (const unsigned mode : {0600u, 0640u, 0664u, 0755u, 0604u}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        WriteAll(drive_ / "img002.bmp", "old");
        fs::permissions(drive_ / "img002.bmp", static_cast<fs::perms>(mode));
        ASSERT_EQ(Save("C:\\img002.bmp", "new version"), ERROR_SUCCESS);
        EXPECT_EQ(ReadAll(drive_ / "img002.bmp"), "new version");
        EXPECT_EQ(ModeOf(drive_ / "img002.bmp"), mode);
        // Only the file itself is left: no temporary or backup beside it.
        EXPECT_EQ(Entries(drive_), std::vector<std::string>{"img002.bmp"});
    }
    for (const unsigned mask : {022u, 077u, 002u}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        // The file is removed before each mask, so the save creates it instead of replacing it.
        fs::remove(drive_ / "new.bmp");
        // umask is set for the whole process, so it is restored right after the save, before an
        // ASSERT could return early.
        const mode_t old = umask(mask);
        const DWORD error = Save("C:\\new.bmp", "x");
        umask(old);
        ASSERT_EQ(error, ERROR_SUCCESS);
        // A new file gets 0666 minus the mask: 022 gives 0644, 077 gives 0600 and 002 gives 0664.
        EXPECT_EQ(ModeOf(drive_ / "new.bmp"), 0666u & ~mask);
    }
}

TEST_F(SaveFolders, AFileWithoutWritePermissionIsKeptAndTheSaveRefused) {
    // Read-only for everyone, the administrator included, as the platform's read-only
    // attribute is.
    for (const unsigned mode : {0444u, 0400u, 0555u, 0000u}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        WriteAll(drive_ / "img002.bmp", "kept");
        fs::permissions(drive_ / "img002.bmp", static_cast<fs::perms>(mode));
        EXPECT_EQ(Save("C:\\img002.bmp", "new version"), ERROR_ACCESS_DENIED);
        EXPECT_EQ(ModeOf(drive_ / "img002.bmp"), mode);
        // Owner read is added back so that ReadAll can open the file when the test runs as an
        // ordinary user.
        fs::permissions(drive_ / "img002.bmp", fs::perms::owner_read, fs::perm_options::add);
        EXPECT_EQ(ReadAll(drive_ / "img002.bmp"), "kept");
        EXPECT_EQ(Entries(drive_), std::vector<std::string>{"img002.bmp"});
        fs::remove(drive_ / "img002.bmp");
    }
}

TEST_F(SaveFolders, ALinkIsFollowedItsTargetReplacedInItsOwnFolderAndTheLinkStays) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link path (under root) -> link text
        std::string target;  // under root
        bool targetExists;
    };
    // The absolute link text names the target by its full host path.
    const std::string absoluteTarget = (elsewhere_ / "page.bmp").string();
    const std::vector<Case> cases = {
        {"relative", {{"drive/img002.bmp", "../elsewhere/page.bmp"}}, "elsewhere/page.bmp", true},
        {"absolute", {{"drive/img002.bmp", absoluteTarget}}, "elsewhere/page.bmp", true},
        {"chain",
         {{"drive/img002.bmp", "second.lnk"}, {"drive/second.lnk", "../elsewhere/page.bmp"}},
         "elsewhere/page.bmp",
         true},
        {"to nothing yet", {{"drive/img002.bmp", "../elsewhere/page.bmp"}}, "elsewhere/page.bmp", false},
        {"link in another case", {{"drive/IMG002.BMP", "../elsewhere/page.bmp"}}, "elsewhere/page.bmp", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The links are made before the target exists, so in "to nothing yet" the chain ends in a
        // name with no file.
        for (const auto& [link, text] : c.links) fs::create_symlink(text, root_ / link);
        if (c.targetExists) {
            WriteAll(root_ / c.target, "old page");
            fs::permissions(root_ / c.target, static_cast<fs::perms>(0640));
        }
        // The full path follows the whole chain to the final target, whether or not that target
        // exists yet.
        EXPECT_EQ(FullPathOf("C:\\img002.bmp"), (root_ / c.target).string());
        ASSERT_EQ(Save("C:\\img002.bmp", "new page"), ERROR_SUCCESS);
        for (const auto& [link, text] : c.links) {
            EXPECT_TRUE(fs::is_symlink(root_ / link)) << link;
            // The link is still a link with the same text, which shows the save replaced the
            // target and not the link.
            EXPECT_EQ(fs::read_symlink(root_ / link).string(), text);
        }
        EXPECT_EQ(ReadAll(root_ / c.target), "new page");
        if (c.targetExists) {
            EXPECT_EQ(ModeOf(root_ / c.target), 0640u);
        }
        // The target's folder holds only the page, so no temporary of the save was left there.
        EXPECT_EQ(Entries(elsewhere_), std::vector<std::string>{"page.bmp"});
        EXPECT_TRUE(komalore_test::SaveTemporariesIn(drive_.string()).empty());
        // Each case gets fresh, empty folders.
        fs::remove_all(drive_);
        fs::remove_all(elsewhere_);
        fs::create_directories(drive_);
        fs::create_directories(elsewhere_);
    }
}

TEST_F(SaveFolders, WhatIsNoFileToReplaceIsLeftAsItWasAndTheSaveRefused) {
    struct Case {
        const char* name;
        std::function<void()> make;
        DWORD error;
    };
    const std::vector<Case> cases = {
        {"a folder in the way", [&] { fs::create_directory(drive_ / "img002.bmp"); }, ERROR_DIRECTORY_NOT_SUPPORTED},
        {"a link to a folder", [&] { fs::create_symlink(elsewhere_, drive_ / "img002.bmp"); },
         ERROR_DIRECTORY_NOT_SUPPORTED},
        {"a pipe", [&] { ASSERT_EQ(mkfifo((drive_ / "img002.bmp").c_str(), 0666), 0); }, ERROR_ACCESS_DENIED},
        {"a link to a pipe",
         [&] {
             ASSERT_EQ(mkfifo((elsewhere_ / "pipe").c_str(), 0666), 0);
             fs::create_symlink(elsewhere_ / "pipe", drive_ / "img002.bmp");
         },
         ERROR_ACCESS_DENIED},
        {"a loop of links",
         [&] {
             fs::create_symlink("b.lnk", drive_ / "img002.bmp");
             fs::create_symlink("img002.bmp", drive_ / "b.lnk");
         },
         ERROR_CANT_RESOLVE_FILENAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const std::vector<std::string> before = Entries(drive_);
        const std::vector<std::string> beforeElsewhere = Entries(elsewhere_);
        // Each kind is refused with its own error. A folder, or a link to one, gives directory not
        // supported. A pipe, or a link to one, gives access denied. A loop of links gives can't
        // resolve.
        EXPECT_EQ(Save("C:\\img002.bmp", "new page"), c.error);
        EXPECT_EQ(Entries(drive_), before);
        EXPECT_EQ(Entries(elsewhere_), beforeElsewhere);
        std::error_code ec;
        // The error_code form gives false for a loop of links instead of throwing.
        EXPECT_FALSE(fs::is_regular_file(drive_ / "img002.bmp", ec));
        fs::remove_all(drive_);
        fs::remove_all(elsewhere_);
        fs::create_directories(drive_);
        fs::create_directories(elsewhere_);
    }
}

TEST_F(SaveFolders, AnotherUsersFileKeepsItsOwnerOrIsNotReplaced) {
    // chown to another user needs the administrator.
    if (geteuid() != 0) GTEST_SKIP() << "only the administrator can make files of other users to test with";
    // The administrator replaces it and it stays the other user's.
    WriteAll(drive_ / "img002.bmp", "theirs");
    ASSERT_EQ(chown((drive_ / "img002.bmp").c_str(), 12345, 23456), 0);
    ASSERT_EQ(Save("C:\\img002.bmp", "new page"), ERROR_SUCCESS);
    // Even run as the administrator, the save keeps the file's owner and group.
    struct stat st {};
    ASSERT_EQ(stat((drive_ / "img002.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 23456u);
    EXPECT_EQ(ReadAll(drive_ / "img002.bmp"), "new page");

    // An ordinary user may write into a shared folder, but a file of someone else there is not
    // theirs to take over, even one everybody may write; their own file is replaced.
    fs::permissions(root_, static_cast<fs::perms>(0777));
    // The root and the drive folder are opened to everyone, so the unprivileged child can reach
    // the drive folder and create files in it.
    fs::permissions(drive_, static_cast<fs::perms>(0777));
    WriteAll(drive_ / "shared.bmp", "everybody writes it");
    fs::permissions(drive_ / "shared.bmp", static_cast<fs::perms>(0666));
    WriteAll(drive_ / "private.bmp", "the administrator's");
    fs::permissions(drive_ / "private.bmp", static_cast<fs::perms>(0644));
    WriteAll(drive_ / "own.bmp", "nobody's own");
    ASSERT_EQ(chown((drive_ / "own.bmp").c_str(), 65534, 65534), 0);
    // The child drops its rights, so the parent stays the administrator. Its results come back as
    // bits of the exit status, because assertions made in the child wouldn't reach the test.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // setgroups and setgid come before setuid, because once the user id is given up the
        // process can no longer change its groups. Exit code 90 marks a failure to become the
        // ordinary user.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(90);
        const bool shared = Save("C:\\shared.bmp", "taken") == ERROR_ACCESS_DENIED;
        const bool priv = Save("C:\\private.bmp", "taken") == ERROR_ACCESS_DENIED;
        const bool own = Save("C:\\own.bmp", "replaced") == ERROR_SUCCESS;
        // Each failed expectation sets its own bit, and the message at the check below decodes
        // them.
        _exit((shared ? 0 : 1) | (priv ? 0 : 2) | (own ? 0 : 4));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a shared file was taken over, 2: a file not writable was replaced, "
                                         "4: the user's own file was not replaced, 90: no ordinary user";
    EXPECT_EQ(ReadAll(drive_ / "shared.bmp"), "everybody writes it");
    EXPECT_EQ(ReadAll(drive_ / "private.bmp"), "the administrator's");
    EXPECT_EQ(ReadAll(drive_ / "own.bmp"), "replaced");
    ASSERT_EQ(stat((drive_ / "shared.bmp").c_str(), &st), 0);
    // The shared file still belongs to the administrator, so the save didn't take it over.
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_TRUE(komalore_test::SaveTemporariesIn(drive_.string()).empty());
}

// The save killed at each step of putting the new version in place, with and without unnamed
// files: the target is always the old file, and what is left is either nothing or one
// temporary with the whole new version, which the start-up sweep removes once it is stale.
TEST_F(SaveFolders, AKilledSaveLeavesTheOldFileAndAtMostOneTemporaryForTheSweep) {
    struct Case {
        const char* name;
        bool unnamedFiles;
        // killAt is the step of putting the new version in place at which the save process is
        // killed.
        SaveStep killAt;
        bool temporaryLeft;
    };
    const std::vector<Case> cases = {
        {"unnamed, killed before linking", true, SaveStep::Link, false},
        {"unnamed, killed before renaming", true, SaveStep::Rename, true},
        {"named, killed before renaming", false, SaveStep::Rename, true},
    };
    // The new version is a known size, so a leftover temporary can be checked to hold all of it.
    const std::string newVersion(300000, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(drive_ / "img002.bmp", "old page");
        // EXPECT_EXIT runs the block in a child process, so the fault settings and the kill affect
        // only that child. The block has to end by SIGKILL: a save that never reached the step
        // would exit with 0 and fail the check.
        EXPECT_EXIT(
            {
                komalore_test::RefuseUnnamedFiles(!c.unnamedFiles);
                komalore_test::KillSaveAt(c.killAt);
                Save("C:\\img002.bmp", newVersion);
                std::exit(0);
            },
            testing::KilledBySignal(SIGKILL), "");
        // Whatever the step, the target still holds the old file.
        EXPECT_EQ(ReadAll(drive_ / "img002.bmp"), "old page");
        const std::vector<std::string> left = komalore_test::SaveTemporariesIn(drive_.string());
        // An unnamed file killed before it is linked has no name, so nothing is left. A kill
        // before the rename leaves one named temporary.
        ASSERT_EQ(left.size(), c.temporaryLeft ? 1u : 0u);
        // Names like the sweep's own that aren't are never touched.
        for (const char* other :
             {".komalore-save-abc", ".komalore-save-abcdefg", "img002.bmp.backup", ".komalore-save-ab_def"}) {
            WriteAll(drive_ / other, "not the save's");
        }
        // Sets the access and modification times two minutes back, without following links, so the
        // file looks stale to the sweep.
        const auto backdate = [&](const std::string& name) {
            const timespec times[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, (drive_ / name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        };
        // The decoys are backdated too, so only their names can keep the sweep from removing them.
        for (const char* other :
             {".komalore-save-abc", ".komalore-save-abcdefg", "img002.bmp.backup", ".komalore-save-ab_def"}) {
            backdate(other);
        }
        if (c.temporaryLeft) {
            EXPECT_EQ(ReadAll(drive_ / left[0]), newVersion);
            // A fresh one may be a save under way in another instance.
            EXPECT_EQ(platform::files::RemoveStaleSaveTemporaries(drive_.string()), 0);
            EXPECT_TRUE(fs::exists(drive_ / left[0]));
            backdate(left[0]);
            // Once backdated, the temporary is removed, and the sweep returns a count of 1.
            EXPECT_EQ(platform::files::RemoveStaleSaveTemporaries(drive_.string()), 1);
        } else {
            EXPECT_EQ(platform::files::RemoveStaleSaveTemporaries(drive_.string()), 0);
        }
        // The page and all the decoys remain; only the save's temporary is gone.
        EXPECT_EQ(Entries(drive_),
                  (std::vector<std::string>{".komalore-save-ab_def", ".komalore-save-abc", ".komalore-save-abcdefg",
                                            "img002.bmp", "img002.bmp.backup"}));
        fs::remove_all(drive_);
        fs::create_directories(drive_);
    }
}

TEST_F(SaveFolders, WithoutUnnamedFilesASaveStillLeavesNothingBehind) {
    // Turning unnamed files off makes the save use a named temporary. The setting is turned back
    // on before the asserts, so a failed ASSERT can't leave it off for later tests.
    komalore_test::RefuseUnnamedFiles(true);
    WriteAll(drive_ / "img002.bmp", "old page");
    fs::permissions(drive_ / "img002.bmp", static_cast<fs::perms>(0640));
    const DWORD replaced = Save("C:\\img002.bmp", "new page");
    const DWORD created = Save("C:\\new.bmp", "new file");
    komalore_test::RefuseUnnamedFiles(false);
    ASSERT_EQ(replaced, ERROR_SUCCESS);
    ASSERT_EQ(created, ERROR_SUCCESS);
    EXPECT_EQ(ReadAll(drive_ / "img002.bmp"), "new page");
    EXPECT_EQ(ModeOf(drive_ / "img002.bmp"), 0640u);
    // With named temporaries as well, the mode is kept, and the folder holds only the two saved
    // files.
    EXPECT_EQ(Entries(drive_), (std::vector<std::string>{"img002.bmp", "new.bmp"}));
}

TEST_F(SaveFolders, AWriteThatFailsPutsNothingInPlaceAndTheCloseSaysWhy) {
    // A file size limit makes the write fail part way, for any user.
    WriteAll(drive_ / "img002.bmp", "old page");
    rlimit old{};
    // The old limit is kept so it can be restored after the write.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over RLIMIT_FSIZE sends SIGXFSZ, which by default ends the process. Ignoring it makes
    // the write fail with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // 1000 bytes is below the 5000 written, so the write fails part way.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    HANDLE h = CreateFileA("C:\\img002.bmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const std::string page(5000, 'p');
    const BOOL wrote =
        h != INVALID_HANDLE_VALUE && WriteFile(h, page.data(), static_cast<DWORD>(page.size()), &written, nullptr);
    // Each error is read straight after its own call.
    const DWORD writeError = GetLastError();
    const BOOL closed = h != INVALID_HANDLE_VALUE && CloseHandle(h);
    const DWORD closeError = GetLastError();
    // The limit and the handler are restored before any ASSERT can return, so later tests run
    // without them.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(wrote);
    // The failed write reports 0 bytes written, even though part of the data may have reached the
    // file.
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(writeError, ERROR_FILE_TOO_LARGE);
    EXPECT_FALSE(closed);
    // Closing reports the same error, and the old page is still there, because nothing was put in
    // place.
    EXPECT_EQ(closeError, ERROR_FILE_TOO_LARGE);
    EXPECT_EQ(ReadAll(drive_ / "img002.bmp"), "old page");
    EXPECT_EQ(Entries(drive_), std::vector<std::string>{"img002.bmp"});
}

TEST_F(SaveFolders, CreateNewNeverReplacesAFile) {
    WriteAll(drive_ / "img002.bmp", "old page");
    EXPECT_EQ(CreateFileA("C:\\img002.bmp", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
    // CREATE_NEW fails straight away on an existing file, with file exists.
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    // Not even one that appears while the new file is written.
    HANDLE fresh = CreateFileA("C:\\fresh.bmp", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(fresh, INVALID_HANDLE_VALUE);
    // Another writer makes the file after the handle was opened. The write through the handle
    // still succeeds; the close then fails, and the other writer's file stays.
    WriteAll(drive_ / "fresh.bmp", "came first");
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(fresh, "late", 4, &written, nullptr));
    EXPECT_FALSE(CloseHandle(fresh));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(ReadAll(drive_ / "fresh.bmp"), "came first");
    EXPECT_EQ(ReadAll(drive_ / "img002.bmp"), "old page");
    EXPECT_EQ(Entries(drive_), (std::vector<std::string>{"fresh.bmp", "img002.bmp"}));
}

TEST_F(SaveFolders, TheFullPathIsTheHostFileInCodePage932) {
    WriteAll(drive_ / "ページ.bmp", "x");
    // The expected result is the host path with the drive folder, converted to code page 932
    // bytes.
    const std::string expected = platform::Cp932FromUtf8((drive_ / "ページ.bmp").string());
    // "C:\ぺーじ.bmp" in another case still finds the entry as it is spelt.
    char buffer[4096];
    // On success the return is the length without the NUL.
    EXPECT_EQ(GetFullPathNameA("C:\\\x83\x79\x81\x5b\x83\x57.BMP", sizeof buffer, buffer, nullptr), expected.size());
    EXPECT_EQ(std::string(buffer), expected);
    // Too small a buffer: the size it needs, NUL included.
    char tiny[4];
    EXPECT_EQ(GetFullPathNameA("C:\\\x83\x79\x81\x5b\x83\x57.BMP", sizeof tiny, tiny, nullptr), expected.size() + 1);
    LPSTR name = nullptr;
    // The file-part pointer points at the name after the last separator. The file doesn't need to
    // exist for its path to be made.
    ASSERT_EQ(GetFullPathNameA("C:\\new.bmp", sizeof buffer, buffer, &name), (drive_ / "new.bmp").string().size());
    EXPECT_STREQ(name, "new.bmp");
    // Only C: is mapped; any other drive gives 0 and path not found.
    EXPECT_EQ(GetFullPathNameA("D:\\x.bmp", sizeof buffer, buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(SystemReasons, ComeInTheUsersLanguageWhereTheCodePageCanShowIt) {
    struct Case {
        const char* locale;
        const char* locpath;  // null: the machine's own locales
        DWORD error;
        const char* expectedUtf8;
    };
    // The text comes from the locale named by LC_ALL, looked up in LOCPATH when one is given. Each
    // expected text is in UTF-8.
    const Case cases[] = {
        {"C", nullptr, ERROR_DISK_FULL, "No space left on device"},
        {"C", nullptr, ERROR_ACCESS_DENIED, "Permission denied"},
        {"C", nullptr, ERROR_DIRECTORY_NOT_SUPPORTED, "Is a directory"},
        {"C", nullptr, ERROR_WRITE_PROTECT, "Read-only file system"},
        {"C", nullptr, ERROR_FILE_TOO_LARGE, "File too large"},
        {"C", nullptr, ERROR_CANT_RESOLVE_FILENAME, "Too many levels of symbolic links"},
        {"C", nullptr, ERROR_WRITE_FAULT, "Input/output error"},
        {"ja_JP.UTF-8", KOMALORE_TEST_LOCPATH, ERROR_DISK_FULL, "デバイスに空き領域がありません"},
        {"ja_JP.UTF-8", KOMALORE_TEST_LOCPATH, ERROR_ACCESS_DENIED, "許可がありません"},
        {"ja_JP.UTF-8", KOMALORE_TEST_LOCPATH, ERROR_DIRECTORY_NOT_SUPPORTED, "ディレクトリです"},
        // Where the Japanese locale isn't installed, the system speaks English to every program.
        {"ja_JP.UTF-8", "/nonexistent-locales", ERROR_DISK_FULL, "No space left on device"},
        // German has a text for a full disk, but its letters aren't in the program's code page.
        {"de_DE.UTF-8", KOMALORE_TEST_LOCPATH, ERROR_DISK_FULL, "No space left on device"},
        {"de_DE.UTF-8", KOMALORE_TEST_LOCPATH, ERROR_ACCESS_DENIED, "Keine Berechtigung"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << " " << c.error);
        // Each ScopedEnv holds its variable only for the current case. A null locpath gives
        // nullopt, which leaves the machine's own locales in use.
        ScopedEnv all("LC_ALL", std::string(c.locale));
        ScopedEnv path("LOCPATH", c.locpath ? std::optional<std::string>(c.locpath) : std::nullopt);
        // ReasonFor returns code page bytes, which are converted back to UTF-8 to compare with the
        // expected text.
        EXPECT_EQ(platform::Utf8FromCp932(ReasonFor(c.error)), c.expectedUtf8);
    }
    // Back to the C locale for the buffer and unknown-code checks.
    ScopedEnv all("LC_ALL", std::string("C"));
    char small[8];
    // An 8-byte buffer can't hold the message. The call gives 0 with insufficient buffer rather
    // than a cut-short text.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_DISK_FULL, 0, small, sizeof small, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char buffer[256];
    // An error code the system has no text for gives 0 and message not found.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 99999, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
}
