// Pages written by the programs letterers use (ImageMagick's BMP2:, BMP3: and BMP: output, the
// Python Imaging Library, GIMP), in every depth each writes, small odd widths and full pages, and
// each uncompressed one also stored top-down: every one draws pixel for pixel as the program
// that wrote it decodes it, both whole through the page reader and DrawDib, and in the frame.
// The pages are written afresh by tests/conformance/write_pages.py from Debian's packages.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/gdi/gdi_internal.h"
#include "tests/support/page_files.h"
#include "tests/support/page_test_support.h"

using namespace komalore_test;

namespace {

namespace fs = std::filesystem;

struct ConformancePage {
    std::string name;
    std::string bytes;
    dibtest::Picture reference;
    std::array<int, 3> channelBits{8, 8, 8};  // red, green, blue, as the page stores them
};

// The widths of the colour channels a page stores: 8 but in 16-bit pages (and odd masks).
std::array<int, 3> ChannelBits(const std::string& bmp) {
    const std::uint32_t headerSize = GetLe(bmp, 14, 4);
    if (headerSize < 40) return {8, 8, 8};
    const std::uint32_t bitCount = GetLe(bmp, 28, 2);
    const std::uint32_t compression = GetLe(bmp, 30, 4);
    if (compression == BI_BITFIELDS) {
        // After a 40-byte header, or its fields in a longer one: at file offset 54 either way.
        std::array<int, 3> bits{};
        for (int i = 0; i < 3; ++i)
            bits[static_cast<std::size_t>(i)] = std::popcount(GetLe(bmp, 54 + 4 * static_cast<std::size_t>(i), 4));
        return bits;
    }
    if (bitCount == 16) return {5, 5, 5};
    return {8, 8, 8};
}

// A channel stored in fewer than 8 bits is widened differently by different programs (ImageMagick
// repeats or shifts the bits; GIMP and bmpsuite's references scale and round). Whichever, the top
// `bits` bits of the writer's decode are the stored value, which the engine widens to the nearest
// of v x 255 / (2^bits - 1): that is the pixel expected.
int ExpectedChannel(int decoded, int bits) {
    if (bits >= 8) return decoded;
    const int largest = (1 << bits) - 1;
    const int stored = decoded >> (8 - bits);
    return (stored * 255 + largest / 2) / largest;
}

// A folder of its own, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device rd;
        path_ = fs::temp_directory_path() /
            ("komalore-conformance-" + std::to_string(rd()) + "-" + std::to_string(::getpid()));
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The pages one program writes, with its decodes; each uncompressed bottom-up page with a
// 40-byte or longer header also comes as its top-down twin, which decodes the same.
std::vector<ConformancePage> WritePages(const std::string& program, const fs::path& folder) {
    const std::string command = "/usr/bin/python3 '" KOMALORE_SOURCE_DIR "/tests/conformance/write_pages.py' " +
        program + " '" + folder.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command;
    std::vector<ConformancePage> pages;
    std::ifstream manifest(folder / "manifest.tsv");
    std::string line;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string name, bmp, png;
        std::getline(fields, name, '\t');
        std::getline(fields, bmp, '\t');
        std::getline(fields, png, '\t');
        auto reference = dibtest::ReadPng(png);
        EXPECT_TRUE(reference.has_value()) << png;
        if (!reference) continue;
        ConformancePage page{name, ReadAll(bmp), *reference};
        page.channelBits = ChannelBits(page.bytes);
        const std::uint32_t headerSize = GetLe(page.bytes, 14, 4);
        const std::uint32_t compression = GetLe(page.bytes, 30, 4);
        const auto height = static_cast<std::int32_t>(GetLe(page.bytes, 22, 4));
        const bool twinnable = headerSize >= 40 && height > 0 && compression != BI_RLE8 && compression != BI_RLE4;
        pages.push_back(page);
        if (twinnable) {
            ConformancePage twin = page;
            twin.name += " top-down";
            twin.bytes = TopDownTwin(page.bytes);
            pages.push_back(std::move(twin));
        }
    }
    return pages;
}

// The colour expected at (x, y) from the writer's decode. Its alpha is not looked at: the pages
// are opaque and drawn unblended, and some writers decode an opaque alpha of fewer than 8 bits
// as a little short of opaque.
platform::Pixel ReferenceAt(const ConformancePage& page, int x, int y) {
    return platform::PixelFromRgb(ExpectedChannel(page.reference.At(x, y, 0), page.channelBits[0]),
                                  ExpectedChannel(page.reference.At(x, y, 1), page.channelBits[1]),
                                  ExpectedChannel(page.reference.At(x, y, 2), page.channelBits[2]));
}

// Counts the pixels of `drawn(x, y)` over the rectangle that differ from the reference, and says
// where the first one is.
template <class Drawn>
testing::AssertionResult MatchesReference(const ConformancePage& page, int width, int height, Drawn drawn) {
    int differing = 0;
    std::ostringstream first;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const platform::Pixel expected = ReferenceAt(page, x, y);
            const platform::Pixel actual = drawn(x, y);
            if (actual != expected && differing++ == 0) {
                first << std::hex << " first at (" << std::dec << x << ", " << y << "): drawn 0x" << std::hex << actual
                      << ", decoded by its writer 0x" << expected;
            }
        }
    }
    if (differing == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << page.name << ": " << differing << " pixels differ," << first.str();
}

class PageConformance : public testing::TestWithParam<const char*> {};

TEST_P(PageConformance, EveryPageDrawsAsItsWriterDecodesIt) {
    ScratchFolder folder;
    const std::vector<ConformancePage> pages = WritePages(GetParam(), folder.Path());
    ASSERT_FALSE(pages.empty());

    TemporaryDrive drive;
    HeadlessApp app;
    // The whole picture: the program's reader, then the DrawDib call of the page view at zoom 1.0,
    // onto a surface of the picture's size.
    int drawnWhole = 0;
    app.Then([&] {
        CLetteringDlg* editor = app.Editor();
        for (const ConformancePage& page : pages) {
            SCOPED_TRACE(page.name);
            drive.Write("img001.BMP", page.bytes);
            CFile file("C:\\img001.BMP", CFile::modeRead | CFile::shareDenyNone);
            std::unique_ptr<PageImage> image = editor->LoadPageImage(file);
            ASSERT_NE(image, nullptr);
            const LONG width = *image->Width();
            const LONG height = *image->Height();
            const int rows = std::abs(height);
            ASSERT_EQ(width, page.reference.width);
            ASSERT_EQ(rows, page.reference.height);
            platform::Surface surface(width, rows, kCanvas);
            HDC dc = platform::gdi::CreateSurfaceDC(nullptr, &surface, 0, 0, platform::Region(RECT{0, 0, width, rows}));
            EXPECT_TRUE(DrawDibDraw(editor->m_hDrawDib, dc, 0, 0, width, height, image->Header(),
                                    image->Bits(editor->m_pageHeader.bfOffBits), 0, 0, width, height,
                                    DDF_BACKGROUNDPAL));
            platform::gdi::DestroyDC(dc);
            EXPECT_TRUE(MatchesReference(page, width, rows, [&](int x, int y) { return surface.At(x, y); }));
            ++drawnWhole;
        }
    });
    // In the frame, through the editor's paint pass: the part of the page the frame shows inside
    // its border, and nothing to the right of or below the page.
    int framed = 0;
    for (const ConformancePage& page : pages) {
        app.Then([&] {
            FillClient(app.Control(IDC_FRAME), kCanvas);
            drive.Write("img001.BMP", page.bytes);
            Repaint(app);
        });
        app.Then([&] {
            SCOPED_TRACE(page.name);
            HWND frame = app.Control(IDC_FRAME);
            const SIZE size = ClientSize(frame);
            // The frame reaches below the editor's client area; what lies outside shows nothing.
            const auto shown = [&](int x, int y) { return (HeadlessApp::PixelAt(frame, x, y) >> 24) == 0; };
            int right = size.cx - 1, bottom = size.cy - 1;
            while (bottom > 1 && !shown(1, bottom - 1)) --bottom;
            const int width = std::min(page.reference.width, right);
            const int height = std::min(page.reference.height, bottom);
            EXPECT_TRUE(MatchesReference(page, width, height, [&](int x, int y) {
                // Row and column 0 lie under the frame's border.
                if (x == 0 || y == 0) return ReferenceAt(page, x, y);
                return Rgb(HeadlessApp::PixelAt(frame, x, y));
            }));
            if (page.reference.width + 1 < right) {
                EXPECT_EQ(Rgb(HeadlessApp::PixelAt(frame, page.reference.width, 1)), kCanvas);
            }
            if (page.reference.height + 1 < bottom) {
                EXPECT_EQ(Rgb(HeadlessApp::PixelAt(frame, 1, page.reference.height)), kCanvas);
            }
            ++framed;
        });
    }
    app.Then([&] { app.Key(VK_ESCAPE); });
    app.Run();
    EXPECT_EQ(drawnWhole, static_cast<int>(pages.size()));
    EXPECT_EQ(framed, static_cast<int>(pages.size()));
}

INSTANTIATE_TEST_SUITE_P(Writers, PageConformance, testing::Values("imagemagick", "pil", "gimp"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
