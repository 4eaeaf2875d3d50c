// The page reader: it reads a page file's headers, then just the bytes they say the picture
// takes, and nothing after them; a header that asks for more than the file holds gives no page
// and costs no further read.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>

#include "tests/support/headless_app.h"
#include "tests/support/page_files.h"

using namespace komalore_test;

namespace {

using dibtest::BuildDib;
using dibtest::Dib;
using dibtest::DibRecipe;

constexpr std::size_t kTrailingBytes = 3000;

std::vector<std::uint8_t> Bytes(std::size_t count, std::uint8_t value) {
    return std::vector<std::uint8_t>(count, value);
}

DibRecipe Rgb24(int width, int height) {
    DibRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.bitCount = 24;
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    recipe.bits.resize(rowBytes * static_cast<std::size_t>(std::abs(height)));
    for (std::size_t i = 0; i < recipe.bits.size(); ++i) recipe.bits[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return recipe;
}

DibRecipe Rle(bool fourBit, int width, int height, std::vector<std::uint8_t> stream, bool sizeStated) {
    DibRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.bitCount = fourBit ? 4 : 8;
    recipe.compression = fourBit ? BI_RLE4 : BI_RLE8;
    recipe.palette = {0x102030, 0x405060, 0x708090};
    recipe.colorsUsed = 3;
    recipe.sizeImage = sizeStated ? static_cast<std::uint32_t>(stream.size()) : 0;
    recipe.bits = std::move(stream);
    return recipe;
}

// Reads the page file of the drive through the program's reader and keeps what it saw.
struct ReadResult {
    std::unique_ptr<PageImage> page;
    std::uint64_t position = 0;  // where the reader left the file
    std::string header;  // the editor's copy of the file header
};

ReadResult ReadPage(const std::string& name = "img001.BMP") {
    HeadlessApp app;  // the editor takes its icon from the application
    CLetteringDlg editor;
    CFile file(("C:\\" + name).c_str(), CFile::modeRead | CFile::shareDenyNone);
    ReadResult result;
    result.page = editor.LoadPageImage(file);
    result.position = file.GetPosition();
    result.header.assign(reinterpret_cast<const char*>(&editor.m_pageHeader), sizeof(BITMAPFILEHEADER));
    return result;
}

std::string BlockBytes(PageImage& page) {
    return std::string(reinterpret_cast<const char*>(page.Header()), page.BytesRead());
}

}  // namespace

// Every kind of page gives a block of exactly its picture's bytes, the bytes the file holds at
// offset 14 on, and the file is read no further than the picture, whatever follows it.
TEST(PageReader, ReadsThePictureAndNothingAfterIt) {
    DibRecipe palette8;
    palette8.width = 3;
    palette8.height = 2;
    palette8.bitCount = 8;
    palette8.palette = {0xFF0000, 0x00FF00, 0x0000FF};
    palette8.colorsUsed = 3;
    palette8.bits = {0, 1, 2, 0, 2, 1, 0, 0};
    DibRecipe core4;
    core4.headerSize = 12;
    core4.width = 7;
    core4.height = 2;
    core4.bitCount = 4;
    core4.palette.assign(16, 0x336699);
    core4.bits = Bytes(8, 0x12);
    DibRecipe masks16 = Rgb24(3, 2);
    masks16.bitCount = 16;
    masks16.compression = BI_BITFIELDS;
    masks16.masks = {0xF800, 0x07E0, 0x001F};
    masks16.bits = Bytes(16, 0x5A);
    DibRecipe v5 = masks16;
    v5.headerSize = 124;
    v5.bitCount = 32;
    v5.masks = {0xFF0000, 0xFF00, 0xFF, 0};
    v5.bits = Bytes(24, 0xA5);
    // A gap between the colour table and the pixels: the rows start where bfOffBits says.
    DibRecipe gap = palette8;
    gap.palette.resize(3 + 25, 0);  // 25 entries past the 3 used, never read as colours

    struct Case {
        const char* name;
        DibRecipe recipe;
        bool streamOfUnstatedLength;
    };
    const std::vector<Case> cases = {
        {"24-bit", Rgb24(5, 3), false},
        {"24-bit top-down", Rgb24(5, -3), false},
        {"8-bit, three colours", palette8, false},
        {"core header, 4-bit", core4, false},
        {"16-bit masks after the header", masks16, false},
        {"32-bit, 124-byte header", v5, false},
        {"colour table, gap, rows", gap, false},
        {"RLE8, stated size", Rle(false, 4, 2, {4, 1, 0, 0, 4, 2, 0, 0, 0, 1}, true), false},
        {"RLE8, ends with its code", Rle(false, 4, 2, {4, 1, 0, 0, 0, 3, 1, 2, 0, 0, 0, 1}, false), true},
        {"RLE4, ends after its last row", Rle(true, 6, 2, {6, 0x12, 0, 0, 0, 2, 2, 0, 2, 0x33, 0, 0}, false), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Dib dib = BuildDib(c.recipe);
        const std::string page = BmpFile(dib);
        TemporaryDrive drive;
        drive.Write("img001.BMP", page + std::string(kTrailingBytes, '\xEE'));
        ReadResult read = ReadPage();
        ASSERT_NE(read.page, nullptr);
        EXPECT_TRUE(read.page->Complete());
        EXPECT_EQ(read.page->Length(), dib.bytes.size());
        EXPECT_EQ(BlockBytes(*read.page), page.substr(14));
        EXPECT_EQ(read.header, page.substr(0, 14));
        if (c.streamOfUnstatedLength) {
            // The stream's end shows only once it is read: at most one part more is taken in.
            EXPECT_GE(read.position, page.size());
            EXPECT_LT(read.position, page.size() + 4096);
        } else {
            EXPECT_EQ(read.position, page.size());
        }
    }
}

// A file whose length says gigabytes while its picture takes a few hundred bytes: only the
// picture is read, and the block holds only the picture.
TEST(PageReader, AHugeSparseFileCostsOnlyItsPicture) {
    const Dib dib = BuildDib(Rgb24(32, 32));
    const std::string page = BmpFile(dib);
    TemporaryDrive drive;
    drive.Write("img001.BMP", page);
    constexpr std::uintmax_t kClaimed = 3'900'000'000;
    std::error_code error;
    std::filesystem::resize_file(drive.Path() / "img001.BMP", kClaimed, error);
    ASSERT_FALSE(error) << error.message();
    ReadResult read = ReadPage();
    ASSERT_NE(read.page, nullptr);
    EXPECT_EQ(read.page->Length(), dib.bytes.size());
    EXPECT_EQ(read.position, page.size());
    EXPECT_EQ(BlockBytes(*read.page), page.substr(14));
}

// Headers that ask for more than the file holds, or describe no picture whose size can be told:
// no page, and nothing read past the first 40 bytes of the info header.
TEST(PageReader, AHeaderAskingForMoreThanTheFileHoldsGivesNoPageAndNoFurtherRead) {
    const auto withField = [](std::string file, std::size_t offset, std::uint32_t value) {
        PutLe(file, offset, value, 4);
        return file;
    };
    const std::string rgb = BmpFile(Rgb24(4, 4));
    const std::string hugeHeader = BmpFile(Rgb24(30000, 1)).substr(0, 54) + std::string(200, '\0');
    DibRecipe shortPalette;
    shortPalette.width = 2;
    shortPalette.height = 1;
    shortPalette.bitCount = 8;
    shortPalette.palette.assign(256, 0x808080);
    shortPalette.bits = {0, 0, 0, 0};
    const std::string stated = BmpFile(Rle(false, 4, 2, {4, 1, 0, 0, 4, 2, 0, 1}, true));
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"4x4 missing its last row", rgb.substr(0, rgb.size() - 16)},
        {"last row missing its padding", rgb.substr(0, rgb.size() - 1)},
        {"a width of 30000 in 254 bytes", withField(hugeHeader, 22, 30000)},
        {"rows beyond 64 bits", withField(withField(withField(rgb, 18, INT_MAX), 22, INT_MAX), 28, 32)},
        {"info header size past the file", withField(rgb, 14, 0xFFFFFFF0)},
        {"info header size of 16", withField(rgb, 14, 16)},
        {"colour table cut short", BmpFile(shortPalette).substr(0, 54 + 500)},
        {"compressed size past the file", withField(stated, 34, 5000)},
        {"pixels past the file", withField(rgb, 10, 100000)},
        {"pixels inside the file header", withField(rgb, 10, 2)},
        {"unknown compression", withField(rgb, 30, 9)},
        {"zero width", withField(rgb, 18, 0)},
        {"info header cut short", rgb.substr(0, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDrive drive;
        drive.Write("img001.BMP", c.bytes);
        const ReadResult read = ReadPage();
        EXPECT_EQ(read.page, nullptr);
        EXPECT_LE(read.position, 14u + 40u);
        EXPECT_EQ(read.header, c.bytes.substr(0, 14));
    }
}

// Paths that name something other than a regular file can't be opened as pages, and opening
// them never waits: a pipe without a writer, a socket, a folder, a device.
TEST(PageReader, OnlyARegularFileOpens) {
    TemporaryDrive drive;
    const auto at = [&](const char* name) { return (drive.Path() / name).string(); };
    ASSERT_EQ(mkfifo(at("pipe.BMP").c_str(), 0644), 0);
    std::filesystem::create_directory(at("folder.BMP"));
    std::filesystem::create_symlink("/dev/zero", at("zero.BMP"));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = at("socket.BMP");
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    for (const char* name : {"pipe.BMP", "folder.BMP", "zero.BMP", "socket.BMP"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(CFile((std::string("C:\\") + name).c_str(), CFile::modeRead | CFile::shareDenyNone),
                     CFileException);
        HANDLE h = CreateFileA((std::string("C:\\") + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    ::close(listener);
}
