// Frame snapshots: the bytes of the file "保存" writes, odd sizes through the writer itself,
// row order, the lettering in the capture, and replacing or failing to replace a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/page_test_support.h"
#include "tests/support/save_faults.h"
#include "tests/support/scoped_env.h"

using namespace komalore_test;

namespace {

constexpr platform::Pixel kRed = platform::PixelFromRgb(220, 30, 40);
constexpr platform::Pixel kGreen = platform::PixelFromRgb(20, 200, 60);
constexpr platform::Pixel kBlue = platform::PixelFromRgb(30, 40, 210);

// A page whose every row has its own colour, so that the row order of a capture shows.
platform::Pixel RowColour(int x, int y) { return platform::PixelFromRgb(y % 256, (y / 256) * 60 + 10, (x * 3) % 256); }

// Names only, sorted, so a listing can be compared with an expected vector whatever order the
// directory gives, and a name that differs only in letter case shows as its own entry.
std::vector<std::string> DriveEntries(const TemporaryDrive& drive) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(drive.Path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every pixel of the file against the frame on screen.
std::size_t PixelsDifferingFromTheFrame(const std::string& file, HWND frame, int width, int height) {
    // Counts every pixel where the file's colour differs from the frame's on-screen pixel, after
    // Rgb converts that pixel, so 0 means the two match exactly over width x height.
    std::size_t differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) differing += Bmp24PixelAt(file, x, y) != Rgb(HeadlessApp::PixelAt(frame, x, y));
    }
    return differing;
}

// Starts the editor, presses "保存", and returns the text of the box the save raised ("" when
// none), answered with Enter; the box's owner and the editor window go to the pointers given.
std::string SaveAndReadTheBox(HWND* owner = nullptr, HWND* editor = nullptr) {
    // The queued steps run one after another: the first presses the button, the second reads any
    // box the save raised, and the last Escape ends the editor so Run returns.
    HeadlessApp app;
    std::string message;
    app.Then([&] { app.ClickCenter(app.Control(IDC_SAVE)); });
    app.Then([&] {
        if (HWND box = HeadlessApp::FindTopLevel("komalore")) {
            message = HeadlessApp::Text(GetDlgItem(box, 0xFFFF));
            if (owner) *owner = GetWindow(box, GW_OWNER);
            // Enter closes the box; without it the third step's Escape would go to the box and the
            // editor would not end.
            app.Key(VK_RETURN);
        }
        // Set whether or not a box came up, so a caller can compare the box's owner with the
        // editor.
        if (editor) *editor = app.EditorWindow();
    });
    app.Then([&] { app.Key(VK_ESCAPE); });
    app.Run();
    return message;
}

// Runs `body` in a child process that has a file system of `kilobytes` mounted over `folder` in
// a mount namespace of its own (as the administrator, or as root of a user namespace), and
// returns what it returned; nothing when no file system can be mounted here.
std::optional<std::string> InSmallFileSystemAt(const fs::path& folder, int kilobytes,
                                               const std::function<std::string()>& body) {
    // The pipe carries the child's single answer: one kind byte, '+' for the body's text or '-'
    // when no file system could be mounted, followed by the text.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return std::nullopt;
    // Read before fork and used by the child after it enters a user namespace: its uid_map and
    // gid_map make it root inside while staying this user outside.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    // The child never returns from this branch, because each path ends in answer, which calls
    // _exit.
    if (child == 0) {
        ::close(pipeFds[0]);
        // Writes the whole string, looping over short writes, then calls _exit so the child runs
        // no atexit handlers or static destructors from the test program.
        const auto answer = [&](char kind, const std::string& text) {
            const std::string all = kind + text;
            std::size_t done = 0;
            while (done < all.size()) {
                const ssize_t n = ::write(pipeFds[1], all.data() + done, all.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            ::_exit(0);
        };
        const auto writeFile = [](const char* path, const std::string& text) {
            std::ofstream out(path);
            out << text;
            return static_cast<bool>(out);
        };
        // A plain mount namespace needs administrator rights. Otherwise a user namespace is made,
        // and setgroups must be set to "deny" before an unprivileged process may write gid_map.
        if (::unshare(CLONE_NEWNS) != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeFile("/proc/self/setgroups", "deny") ||
                !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
                answer('-', "no namespace");
            }
        }
        // For example, 256 kilobytes gives "size=256k".
        const std::string options = "size=" + std::to_string(kilobytes) + "k";
        // Making every mount under "/" private first keeps the tmpfs mounted on the folder from
        // spreading to the parent's namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            answer('-', "no mount");
        }
        answer('+', body());
    }
    ::close(pipeFds[1]);
    // The parent closed its own write end above. Without that, read would never return 0, since
    // EOF comes only once every write end is closed, here when the child exits.
    std::string received;
    char chunk[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) != 0;) {
        if (n < 0) {
            // A read cut short by a signal is retried and not taken as the end.
            if (errno == EINTR) continue;
            break;
        }
        received.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    // The child is reaped. Its exit status is not used, because only the answer decides the
    // result.
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that ends without writing anything also gives nullopt, just like a '-' answer.
    if (received.empty() || received[0] != '+') return std::nullopt;
    return received.substr(1);
}

}  // namespace

TEST(Snapshot, SaveWritesTheFramesPixelsAsA24BitBmp) {
    TemporaryDrive drive;
    // Each row of the page has its own colour, so any rows that are swapped or shifted in the
    // capture show up as differing pixels.
    drive.Write("img001.BMP", Bmp24(480, 640, RowColour));
    HeadlessApp app;
    // Starts at 1 so that the final check fails if the comparing step never runs.
    std::size_t differing = 1;
    app.Then([&] { app.ClickCenter(app.Control(IDC_SAVE)); });
    app.Then([&] {
        // Compared while the frame is still on screen, before the Escape ends the editor.
        differing = PixelsDifferingFromTheFrame(drive.Read("img002.bmp"), app.Control(IDC_FRAME), 480, 640);
        app.Key(VK_ESCAPE);
    });
    app.Run();
    const std::string file = drive.Read("img002.bmp");
    // 54 header bytes plus 640 rows of 480 x 3 = 1440 bytes. 1440 is a multiple of 4, so the rows
    // need no padding: 54 + 921600.
    ASSERT_EQ(file.size(), 921654u);
    // The offset and width are in bytes. GetLe reads that many bytes as a little-endian value.
    struct Field {
        const char* name;
        std::size_t offset;
        int width;
        std::uint32_t value;
    };
    const std::vector<Field> fields = {
        {"bfType", 0, 2, 0x4D42},      {"bfSize", 2, 4, 921654},    {"bfReserved1", 6, 2, 0},
        {"bfReserved2", 8, 2, 0},      {"bfOffBits", 10, 4, 54},    {"biSize", 14, 4, 40},
        {"biWidth", 18, 4, 480},       {"biHeight", 22, 4, 640},    {"biPlanes", 26, 2, 1},
        {"biBitCount", 28, 2, 24},     {"biCompression", 30, 4, 0}, {"biXPelsPerMeter", 38, 4, 0},
        {"biYPelsPerMeter", 42, 4, 0}, {"biClrUsed", 46, 4, 0},     {"biClrImportant", 50, 4, 0},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(GetLe(file, f.offset, f.width), f.value);
    }
    EXPECT_EQ(file.substr(0, 2), "BM");
    const std::uint32_t sizeImage = GetLe(file, 34, 4);
    // For uncompressed (BI_RGB) bitmaps, biSizeImage may be 0 or the exact pixel byte count.
    EXPECT_TRUE(sizeImage == 0 || sizeImage == 921600) << sizeImage;
    EXPECT_EQ(differing, 0u);
    // The page's rows, not the frame's border, fill the inside.
    EXPECT_EQ(Bmp24PixelAt(file, 100, 300), RowColour(100, 300));
}

// Each stored row is width x 3 bytes rounded up to a multiple of 4, for example 5 wide gives 15,
// stored as 16, and 7 wide gives 21, stored as 24.
TEST(Snapshot, OddSizesArePaddedWithZeroBytes) {
    struct Case {
        int width, height;
        std::size_t rowSize;
    };
    for (const Case& c : std::vector<Case>{{5, 3, 16}, {1, 1, 4}, {2, 7, 8}, {4, 2, 12}, {7, 5, 24}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        TemporaryDrive drive;
        drive.Write("img001.BMP", Bmp24(480, 640, RowColour));
        HeadlessApp app;
        std::size_t differing = 1;
        app.Then([&] {
            HWND frame = app.Control(IDC_FRAME);
            HDC dc = GetDC(frame);
            // Calls the writer directly with the frame's device context. "C:\odd.bmp" is the file
            // read back as odd.bmp from the temporary drive.
            app.Editor()->SaveFrameSnapshot(CDC::FromHandle(dc), "C:\\odd.bmp", c.width, c.height);
            ReleaseDC(frame, dc);
            differing = PixelsDifferingFromTheFrame(drive.Read("odd.bmp"), frame, c.width, c.height);
            app.Key(VK_ESCAPE);
        });
        app.Run();
        const std::string file = drive.Read("odd.bmp");
        // For example, 5 x 3 gives 54 + 16 x 3 = 102 bytes.
        ASSERT_EQ(file.size(), 54 + c.rowSize * static_cast<std::size_t>(c.height));
        EXPECT_EQ(GetLe(file, 2, 4), file.size());
        EXPECT_EQ(GetLe(file, 18, 4), static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(GetLe(file, 22, 4), static_cast<std::uint32_t>(c.height));
        EXPECT_EQ(differing, 0u);
        for (int row = 0; row < c.height; ++row) {
            // Only the bytes after the last pixel of each row are checked. For 5 wide that is byte
            // 15 alone.
            for (std::size_t i = static_cast<std::size_t>(c.width) * 3; i < c.rowSize; ++i) {
                EXPECT_EQ(file[54 + c.rowSize * static_cast<std::size_t>(row) + i], '\0')
                    << "row " << row << " byte " << i;
            }
        }
    }
}

TEST(Snapshot, TheFirstStoredRowIsTheBottomRowOfTheCapture) {
    TemporaryDrive drive;
    drive.Write("img001.BMP", Bmp24(480, 640, RowColour));
    HeadlessApp app;
    app.Then([&] {
        HWND frame = app.Control(IDC_FRAME);
        HDC dc = GetDC(frame);
        // An 8 x 20 capture gives 24-byte rows that need no padding, so its first stored row sits
        // at bytes 54 to 77.
        app.Editor()->SaveFrameSnapshot(CDC::FromHandle(dc), "C:\\rows.bmp", 8, 20);
        ReleaseDC(frame, dc);
        // The full-size save by the button runs in the same step, so both files come from the same
        // frame.
        app.ClickCenter(app.Control(IDC_SAVE));
    });
    app.Then([&] { app.Key(VK_ESCAPE); });
    app.Run();
    auto storedFirst = [](const std::string& file) {
        // Stored bytes are blue, green, red, so byte 56 gives red, 55 green and 54 blue of the
        // first stored pixel.
        return platform::PixelFromRgb(static_cast<unsigned char>(file[56]), static_cast<unsigned char>(file[55]),
                                      static_cast<unsigned char>(file[54]));
    };
    // Pixel 5 of the capture's last row: page row 19 of the small capture, 639 of the full one.
    const std::string rows = drive.Read("rows.bmp");
    // 8 x 3 = 24 bytes per row times 20 rows, after the 54-byte header.
    ASSERT_EQ(rows.size(), 54u + 24 * 20);
    EXPECT_EQ(
        platform::PixelFromRgb(static_cast<unsigned char>(rows[54 + 17]), static_cast<unsigned char>(rows[54 + 16]),
                               static_cast<unsigned char>(rows[54 + 15])),
        RowColour(5, 19));
    const std::string full = drive.Read("img002.bmp");
    ASSERT_EQ(full.size(), 921654u);
    EXPECT_EQ(
        platform::PixelFromRgb(static_cast<unsigned char>(full[54 + 17]), static_cast<unsigned char>(full[54 + 16]),
                               static_cast<unsigned char>(full[54 + 15])),
        RowColour(5, 639));
    // The first stored pixel of the full file must also not carry page row 1's colour.
    EXPECT_NE(storedFirst(full), RowColour(0, 1));
}

TEST(Snapshot, TheOverlaysLetteringIsInTheSnapshot) {
    TemporaryDrive drive;
    // A white page, so that only the lettering can count as dark.
    drive.Write("img001.BMP", SolidBmp24(480, 640, kWhite));
    HeadlessApp app;
    std::size_t differing = 1;
    DarkPixels onScreen;
    app.Then([&] {
        // Two lines of text at top 100, left 120 and size 30. The balloon button then places it on
        // the frame before the save.
        SetWindowTextA(app.Control(IDC_TEXT), "HHH\r\nHHH");
        SetWindowTextA(app.Control(IDC_TOP), "100");
        SetWindowTextA(app.Control(IDC_LEFT), "120");
        SetWindowTextA(app.Control(IDC_FONT_SIZE), "30");
        app.ClickCenter(app.Control(IDC_BALLOON));
    });
    app.Then([&] { app.ClickCenter(app.Control(IDC_SAVE)); });
    app.Then([&] {
        onScreen = FindDarkPixels(app.Control(IDC_FRAME));
        differing = PixelsDifferingFromTheFrame(drive.Read("img002.bmp"), app.Control(IDC_FRAME), 480, 640);
        app.Key(VK_ESCAPE);
    });
    app.Run();
    ASSERT_GT(onScreen.count, 0);
    // All the dark pixels on screen lie at or past the position given, so they come from the
    // lettering.
    EXPECT_GE(onScreen.left, 120);
    EXPECT_GE(onScreen.top, 100);
    EXPECT_EQ(differing, 0u);
    const std::string file = drive.Read("img002.bmp");
    int darkInFile = 0;
    // The outermost row and column on each side are left out. The count inside must equal the
    // screen's dark count exactly.
    for (int y = 1; y < 639; ++y) {
        for (int x = 1; x < 479; ++x) darkInFile += IsDark(Bmp24PixelAt(file, x, y));
    }
    EXPECT_EQ(darkInFile, onScreen.count);
}

TEST(Snapshot, SavingAgainReplacesTheFile) {
    struct Case {
        const char* existing;  // the name an older file already has
    };
    for (const Case& c : std::vector<Case>{{"img002.bmp"}, {"IMG002.BMP"}}) {
        SCOPED_TRACE(c.existing);
        TemporaryDrive drive;
        // Two million bytes, more than a snapshot. A replaced file of 921654 bytes shows that none
        // of the old tail was left.
        drive.Write(c.existing, std::string(2000000, 'x'));
        drive.Write("img001.BMP", SolidBmp24(480, 640, kRed));
        HeadlessApp app;
        std::string first;
        app.Then([&] { app.ClickCenter(app.Control(IDC_SAVE)); });
        app.Then([&] {
            first = drive.Read(c.existing);
            drive.Write("img001.BMP", SolidBmp24(480, 640, kGreen));
            // Repainted after the page file changes, so the second save captures green and not the
            // red still on screen.
            Repaint(app);
        });
        app.Then([&] { app.ClickCenter(app.Control(IDC_SAVE)); });
        app.Then([&] { app.Key(VK_ESCAPE); });
        app.Run();
        // The save writes img002.bmp. When an IMG002.BMP already exists, it must be replaced under
        // that name and only two entries may remain.
        std::vector<std::string> expected = {c.existing, "img001.BMP"};
        std::sort(expected.begin(), expected.end());
        // Replaced under its own name: no second file in another letter case.
        EXPECT_EQ(DriveEntries(drive), expected);
        ASSERT_EQ(first.size(), 921654u);
        EXPECT_EQ(Bmp24PixelAt(first, 200, 200), kRed);
        const std::string second = drive.Read(c.existing);
        ASSERT_EQ(second.size(), 921654u);
        EXPECT_EQ(Bmp24PixelAt(second, 200, 200), kGreen);
    }
}

TEST(Snapshot, ASaveReleasesEveryDrawingObjectItMakes) {
    // Each save once left its 480 x 640 capture bitmap behind.
    TemporaryDrive drive;
    drive.Write("img001.BMP", SolidBmp24(480, 640, kRed));
    HeadlessApp app;
    // Read after one save, so that objects the first save creates and keeps are already counted.
    // The next ten saves must add none.
    std::size_t before = 0;
    std::size_t after = 0;
    app.Then([&] {
        HWND editor = app.EditorWindow();
        const auto save = [&](int id) {
            // Sent rather than posted, so each save is finished before the next line runs and the
            // counts taken in this step are final.
            SendMessageA(editor, WM_COMMAND, static_cast<WPARAM>(MAKELONG(id, BN_CLICKED)), 0);
        };
        save(IDC_SAVE);
        before = platform::gdi::LiveObjectCount();
        for (int i = 0; i < 5; ++i) {
            save(IDC_SAVE);
            save(IDC_TEMP_SAVE);
        }
        after = platform::gdi::LiveObjectCount();
        app.Key(VK_ESCAPE);
    });
    app.Run();
    EXPECT_GT(before, 0u);
    EXPECT_EQ(after, before);
    EXPECT_EQ(drive.Read("img002.bmp").size(), 921654u);
    EXPECT_EQ(drive.Read("tempimg001.bmp").size(), 921654u);
}

TEST(Snapshot, AFailedSaveKeepsWhatWasThereAndSaysWhereAndWhy) {
    struct Case {
        const char* name;
        std::function<void(TemporaryDrive&)> prepare;  // with img001.BMP and an older img002.bmp there
        std::function<void()> undo;  // run once the save is over
        const char* reason;  // the system's, in English (LC_ALL=C)
        bool refusedEvenToTheAdministrator;
    };
    // The original limit is kept so that the file-size case can put it back in its undo step.
    rlimit oldLimit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    const std::vector<Case> cases = {
        // Read-only for everyone, as the platform's read-only attribute is.
        {"a read-only file", [](TemporaryDrive& d) { fs::permissions(d.Path() / "img002.bmp", fs::perms(0444)); },
         [] {}, "Permission denied", true},
        {"a folder in the way",
         [](TemporaryDrive& d) {
             fs::remove(d.Path() / "img002.bmp");
             fs::create_directory(d.Path() / "img002.bmp");
         },
         [] {}, "Is a directory", true},
        // A file size limit makes the write fail part way.
        {"a write that fails on the way",
         [&](TemporaryDrive&) {
             // With SIGXFSZ ignored, a write past the limit fails with "File too large" and does
             // not kill the process.
             std::signal(SIGXFSZ, SIG_IGN);
             rlimit small = oldLimit;
             // 100000 bytes is less than the 921654-byte snapshot, so the write stops part way.
             small.rlim_cur = 100000;
             ::setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] {
             ::setrlimit(RLIMIT_FSIZE, &oldLimit);
             std::signal(SIGXFSZ, SIG_DFL);
         },
         "File too large", true},
        {"a read-only drive folder", [](TemporaryDrive& d) { fs::permissions(d.Path(), fs::perms(0555)); }, [] {},
         "Permission denied", false},
    };
    // The C locale makes the system's reasons match the English strings in the cases.
    ScopedEnv english("LC_ALL", std::string("C"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Under root, a case that the administrator would be allowed, such as a 0555 folder,
        // cannot fail, so it is skipped.
        if (!c.refusedEvenToTheAdministrator && ::geteuid() == 0) continue;
        TemporaryDrive drive;
        drive.Write("img001.BMP", SolidBmp24(480, 640, kRed));
        drive.Write("img002.bmp", "older snapshot");
        const std::vector<std::string> before = DriveEntries(drive);
        c.prepare(drive);
        // Taken after preparing, so that the check below shows the failed save left the 0444 mode
        // alone.
        const fs::perms modeAfterPreparing = fs::status(drive.Path() / "img002.bmp").permissions();
        const std::string oldContent = drive.Read("img002.bmp");
        HWND owner = nullptr;
        HWND editor = nullptr;
        const std::string message = SaveAndReadTheBox(&owner, &editor);
        c.undo();
        // The box names the drive path, then, after CRLF, the canonical host path and the system's
        // reason.
        EXPECT_EQ(message,
                  "C:\\img002.bmp に保存できませんでした。\r\n" +
                      (fs::canonical(drive.Path()) / "img002.bmp").string() + ": " + c.reason);
        EXPECT_EQ(owner, editor);
        EXPECT_EQ(fs::status(drive.Path() / "img002.bmp").permissions(), modeAfterPreparing);
        // Gives the owner full access to the folder again, so that after the 0555 case the file
        // can be read and the folder listed.
        fs::permissions(drive.Path(), fs::perms::owner_all, fs::perm_options::add);
        EXPECT_EQ(drive.Read("img002.bmp"), oldContent);
        // An unchanged listing shows that no partly written or temporary file was left behind.
        EXPECT_EQ(DriveEntries(drive), before);
    }
}

// A save into a full file system: a small one of the test's own, in a mount namespace of the
// test's own, so that the disk runs full for any user.
TEST(Snapshot, ASaveIntoAFullFileSystemSaysSoInTheUsersLanguage) {
    struct Case {
        const char* locale;
        // Null leaves LOCPATH unset, as passing nullopt to ScopedEnv shows.
        const char* locpath;  // null: the machine's own locales
        const char* reason;
    };
    const Case cases[] = {
        {"C", nullptr, "No space left on device"},
        {"ja_JP.UTF-8", KOMALORE_TEST_LOCPATH, "デバイスに空き領域がありません"},
        // Where the Japanese locale isn't installed, the system gives its reason in English.
        {"ja_JP.UTF-8", "/nonexistent-locales", "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale + std::string(" ") + (c.locpath ? c.locpath : ""));
        TemporaryDrive drive;
        // Set in the parent before the fork, so the child and the editor it runs inherit both
        // variables.
        ScopedEnv locale("LC_ALL", std::string(c.locale));
        ScopedEnv locpath("LOCPATH", c.locpath ? std::optional<std::string>(c.locpath) : std::nullopt);
        // A 256 KB file system cannot hold a 921654-byte frame snapshot, so the save runs out of
        // space.
        const std::optional<std::string> outcome = InSmallFileSystemAt(drive.Path(), 256, [&] {
            drive.Write("img001.BMP", SolidBmp24(120, 90, kRed));
            drive.Write("img002.bmp", "older snapshot");
            const std::string message = SaveAndReadTheBox();
            std::string entries;
            for (const std::string& name : DriveEntries(drive)) entries += name + " ";
            // Joins the message, the old file's content and the listing with "\n--\n", so a single
            // comparison covers all three from the child.
            return message + "\n--\n" + drive.Read("img002.bmp") + "\n--\n" + entries;
        });
        // GTEST_SKIP returns from the test, so the cases after this one are skipped too.
        if (!outcome) GTEST_SKIP() << "no file system can be mounted here";
        EXPECT_EQ(*outcome,
                  "C:\\img002.bmp に保存できませんでした。\r\n" +
                      (fs::canonical(drive.Path()) / "img002.bmp").string() + ": " + c.reason +
                      "\n--\nolder snapshot\n--\nimg001.BMP img002.bmp ");
    }
}

TEST(Snapshot, ALinkedSnapshotReplacesTheLinksTargetAndTheLinkStays) {
    TemporaryDrive drive;
    TemporaryDrive elsewhere;
    drive.Write("img001.BMP", SolidBmp24(480, 640, kRed));
    elsewhere.Write("finished.bmp", "older snapshot");
    // A distinct mode, so that the check below shows the target keeps its permissions after being
    // replaced.
    fs::permissions(elsewhere.Path() / "finished.bmp", fs::perms(0640));
    // A relative link, so the later read_symlink must return exactly this path for the link to
    // count as unchanged.
    const fs::path link = fs::relative(elsewhere.Path() / "finished.bmp", drive.Path());
    fs::create_symlink(link, drive.Path() / "img002.bmp");
    // The second drive set the variable last: the editor runs on the first.
    setenv("KOMALORE_DRIVE_C", drive.Path().c_str(), 1);
    // An empty result means no box came up, so the save succeeded.
    EXPECT_EQ(SaveAndReadTheBox(), "");
    EXPECT_TRUE(fs::is_symlink(drive.Path() / "img002.bmp"));
    EXPECT_EQ(fs::read_symlink(drive.Path() / "img002.bmp"), link);
    const std::string snapshot = elsewhere.Read("finished.bmp");
    ASSERT_EQ(snapshot.size(), 921654u);
    EXPECT_EQ(Bmp24PixelAt(snapshot, 200, 200), kRed);
    EXPECT_EQ(fs::status(elsewhere.Path() / "finished.bmp").permissions(), fs::perms(0640));
    // Nothing new appears next to the target, such as a leftover temporary file.
    EXPECT_EQ(DriveEntries(elsewhere), std::vector<std::string>{"finished.bmp"});
}

TEST(Snapshot, ASaveKilledBeforeItsFileTookThePlaceLeavesNothingAfterTheNextStart) {
    TemporaryDrive drive;
    drive.Write("img001.BMP", SolidBmp24(480, 640, kRed));
    drive.Write("img002.bmp", "older snapshot");
    // Killed with the whole snapshot on the disk under its temporary name, about to be renamed.
    EXPECT_EXIT(
        {
            komalore_test::KillSaveAt(komalore_test::SaveStep::Rename);
            SaveAndReadTheBox();
            std::exit(0);
        },
        testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(drive.Read("img002.bmp"), "older snapshot");
    // Exactly one temporary is left, holding the full 921654 bytes, while img002.bmp still has its
    // old content.
    const std::vector<std::string> left = komalore_test::SaveTemporariesIn(drive.Path().string());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(drive.Read(left[0]).size(), 921654u);
    // A minute later the program starts again.
    const timespec minuteAgo[2] = {{std::time(nullptr) - 61, 0}, {std::time(nullptr) - 61, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (drive.Path() / left[0]).c_str(), minuteAgo, AT_SYMLINK_NOFOLLOW), 0);
    HeadlessApp app;
    std::vector<std::string> atStart;
    app.Then([&] {
        atStart = DriveEntries(drive);
        app.Key(VK_ESCAPE);
    });
    app.Run();
    // After the next start only the page and the old snapshot remain, so the aged temporary was
    // removed and the old content was not replaced.
    EXPECT_EQ(atStart, (std::vector<std::string>{"img001.BMP", "img002.bmp"}));
    EXPECT_EQ(drive.Read("img002.bmp"), "older snapshot");
}

TEST(Snapshot, TemporarySaveThenTemporaryViewShowsTheTemporaryPage) {
    TemporaryDrive drive;
    drive.Write("img001.BMP", SolidBmp24(480, 640, kRed));
    // A blue temporary page against the red main page shows which page each button used.
    const std::string temporaryPage = SolidBmp24(480, 640, kBlue);
    drive.Write("tmpimg001.BMP", temporaryPage);
    HeadlessApp app;
    platform::Pixel shown = 0;
    app.Then([&] { app.ClickCenter(app.Control(IDC_TEMP_SAVE)); });
    app.Then([&] { app.ClickCenter(app.Control(IDC_TEMP_VIEW)); });
    app.Then([&] {
        shown = Rgb(HeadlessApp::PixelAt(app.Control(IDC_FRAME), 200, 200));
        app.Key(VK_ESCAPE);
    });
    app.Run();
    const std::string snapshot = drive.Read("tempimg001.bmp");
    ASSERT_EQ(snapshot.size(), 921654u);
    // The temporary save captured the red page on screen into tempimg001.bmp.
    EXPECT_EQ(Bmp24PixelAt(snapshot, 200, 200), kRed);
    EXPECT_EQ(shown, kBlue);
    // The temporary page file, tmpimg001.BMP, which differs from the snapshot name by one letter,
    // is left untouched.
    EXPECT_EQ(drive.Read("tmpimg001.BMP"), temporaryPage);
    EXPECT_EQ(DriveEntries(drive), (std::vector<std::string>{"img001.BMP", "tempimg001.bmp", "tmpimg001.BMP"}));
}
