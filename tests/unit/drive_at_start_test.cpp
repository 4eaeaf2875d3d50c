// What a start does to the drive folder: a folder it makes gets the demo page, a folder that
// was there is never written to, and the line for stderr names the folder and the page.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>

#include "platform/files/drive.h"

namespace fs = std::filesystem;

namespace {

// The page name as the program gives it, a drive path with a backslash. The tests expect the file
// in the drive folder to be named by the part after the backslash, with its letter case kept, so
// img001.BMP.
constexpr char kPage[] = "C:\\img001.BMP";
// SetUp writes these bytes as the demo page. Comparing a copied file against them shows the copy
// holds the whole demo page.
constexpr char kDemoBytes[] = "BM demo page bytes";

// Returns a file's bytes as they are. A file that can't be opened gives an empty string, because
// the stream just fails and nothing is copied.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lists the names directly inside a folder. The set sorts them, so a test can compare the whole
// listing and see that nothing extra was left, such as a partial copy. directory_iterator throws
// if the folder is missing.
std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

class DriveAtStart : public ::testing::Test {
protected:
    // Each test gets its own root under the temp folder, named by the process id and a random
    // number so repeated or parallel runs never share one. The demo page goes in the root's share
    // subfolder.
    void SetUp() override {
        root_ = fs::temp_directory_path() /
            ("komalore-start-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(root_ / "share");
        demo_ = root_ / "share" / "demo_page.bmp";
        std::ofstream(demo_, std::ios::binary) << kDemoBytes;
    }
    // The variable is cleared before the root is removed, so no later test in the process reads a
    // drive path into a deleted folder.
    void TearDown() override {
        unsetenv("KOMALORE_DRIVE_C");
        fs::remove_all(root_);
    }
    // Sets the drive variable, overwriting any earlier value, then runs the start with the fixed
    // page name and the given demo path. The order matters: the variable has to be set before the
    // start runs, because the start takes the drive folder from it.
    platform::files::DriveAtStart Start(const fs::path& drive, const fs::path& demo) {
        setenv("KOMALORE_DRIVE_C", drive.c_str(), 1);
        return platform::files::PrepareDriveAtStart(kPage, demo.string());
    }
    fs::path root_;
    fs::path demo_;
};

}  // namespace

TEST_F(DriveAtStart, AFolderTheStartMakesGetsTheDemoPage) {
    // With missing parents and with a trailing slash, the folder counts as made by this start.
    for (const std::string drive : {"new/deeper/drive_c", "slash/drive_c/"}) {
        SCOPED_TRACE(drive);
        const auto result = Start(root_ / drive, demo_);
        // canonical drops the trailing slash and resolves the path, so it matches the form the
        // start reports. It throws when the folder is missing, so the test also fails if the start
        // made nothing.
        const fs::path folder = fs::canonical(root_ / drive);
        EXPECT_TRUE(result.folderReady);
        EXPECT_TRUE(result.created);
        EXPECT_TRUE(result.seeded);
        EXPECT_TRUE(result.pageFound);
        EXPECT_EQ(result.folder, folder.string());
        EXPECT_EQ(Entries(folder), std::set<std::string>{"img001.BMP"});
        EXPECT_EQ(ReadAll(folder / "img001.BMP"), kDemoBytes);
        const std::string line = platform::files::DescribeDriveAtStart(result);
        // Searching for the folder followed by a space checks that the name ends there in the
        // line, rather than matching the front of a longer path.
        EXPECT_NE(line.find(folder.string() + " "), std::string::npos) << line;
        EXPECT_NE(line.find("img001.BMP"), std::string::npos) << line;
        EXPECT_NE(line.find("demo page"), std::string::npos) << line;
        // The line is printed as one stderr line, so it must hold no newline of its own.
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
}

TEST_F(DriveAtStart, AFolderThatWasThereIsNeverWrittenTo) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> fill;
        std::set<std::string> entries;
        bool lineExpected;
    };
    // lineExpected is true exactly where no file counts as the page, and pageFound must be its
    // opposite. The letter-case case shows that a file whose name differs from img001.BMP only in
    // case still counts as the page.
    const Case cases[] = {
        {"empty", [](const fs::path&) {}, {}, true},
        {"other files", [](const fs::path& f) { std::ofstream(f / "img002.bmp") << "x"; }, {"img002.bmp"}, true},
        {"the page in other letter case",
         [](const fs::path& f) { std::ofstream(f / "IMG001.bmp") << "mine"; },
         {"IMG001.bmp"},
         false},
        {"the page", [](const fs::path& f) { std::ofstream(f / "img001.BMP") << "mine"; }, {"img001.BMP"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = root_ / "drive_c";
        // Each case starts from a fresh folder that already exists before the start, so created
        // and seeded must stay false.
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.fill(folder);
        const auto result = Start(folder, demo_);
        EXPECT_TRUE(result.folderReady);
        EXPECT_FALSE(result.created);
        EXPECT_FALSE(result.seeded);
        EXPECT_EQ(result.pageFound, !c.lineExpected);
        EXPECT_EQ(Entries(folder), c.entries);
        // The page-named files were filled with "mine", so reading them back shows the start left
        // them alone. img002.bmp holds "x" and is skipped.
        for (const std::string& name : c.entries) {
            if (name != "img002.bmp") {
                EXPECT_EQ(ReadAll(folder / name), "mine");
            }
        }
        const std::string line = platform::files::DescribeDriveAtStart(result);
        if (c.lineExpected) {
            EXPECT_EQ(
                line,
                "no page in the drive folder " + fs::canonical(folder).string() + ": put the page there as img001.BMP");
        } else {
            EXPECT_EQ(line, "");
        }
    }
}

TEST_F(DriveAtStart, ADemoPageThatCantBeCopiedLeavesTheNewFolderEmptyAndSaysWhy) {
    // The FIFO gets a page-like name, so the start has to reject it by its file type, not by its
    // name.
    const fs::path fifo = root_ / "share" / "fifo.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        fs::path demo;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", root_ / "share" / "missing.bmp", "No such file or directory"},
        {"a folder", root_ / "share", "not a regular file"},
        // Opening a FIFO for reading would wait for a writer that never comes.
        {"a FIFO", fifo, "not a regular file"},
    };
    // n gives each case a drive folder that doesn't exist yet, so every case sees a folder that
    // this start makes.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = root_ / ("drive" + std::to_string(n++));
        const auto result = Start(folder, c.demo);
        EXPECT_TRUE(result.folderReady);
        EXPECT_TRUE(result.created);
        EXPECT_FALSE(result.seeded);
        EXPECT_FALSE(result.pageFound);
        // A failed copy must leave the new folder empty, with no partial page or temporary.
        EXPECT_TRUE(Entries(folder).empty());
        const std::string line = platform::files::DescribeDriveAtStart(result);
        // rfind starting from position 0 can only match at the very start, so this checks that the
        // line begins with the folder message and the demo reason follows it.
        EXPECT_EQ(line.rfind("no page in the drive folder " + fs::canonical(folder).string() +
                                 ": put the page there as img001.BMP (no demo page: ",
                             0),
                  0u)
            << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    }
}

TEST_F(DriveAtStart, AFolderThatCantBeMadeIsNamedWithTheReason) {
    // A plain file stands where a parent folder should be. Creating the drive folder below it
    // fails with the system's "Not a directory" text.
    std::ofstream(root_ / "plain-file") << "x";
    const fs::path drive = root_ / "plain-file" / "drive_c";
    const auto result = Start(drive, demo_);
    EXPECT_FALSE(result.folderReady);
    EXPECT_FALSE(result.seeded);
    EXPECT_EQ(platform::files::DescribeDriveAtStart(result),
              "cannot create the drive folder " + drive.string() + ": Not a directory");
}

// DemoPagePath goes up from the program's folder to its parent and then into share/komalore. For
// /opt/k/bin/komalore that is /opt/k/share/komalore/demo_page.bmp. lexically_normal lets a result
// that still holds ".." compare equal.
TEST(DemoPage, LiesInTheDataFolderBesideTheProgramsFolder) {
    EXPECT_EQ(fs::path(platform::files::DemoPagePath("/opt/k/bin/komalore")).lexically_normal(),
              fs::path("/opt/k/share/komalore/demo_page.bmp"));
    EXPECT_EQ(fs::path(platform::files::DemoPagePath("/src/build/app/komalore")).lexically_normal(),
              fs::path("/src/build/share/komalore/demo_page.bmp"));
}
