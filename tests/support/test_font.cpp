/*
 * Builds a minimal TrueType font in memory with three glyphs: an empty one, a filled square, and a
 * square with a square hole. Bytes writes every number big-endian. Glyph encodes outlines, and
 * Checksum sums each table. TestFontFile lays the tables out behind the offset table and
 * directory. The cmap maps U+E000 to the square and U+20BB7 to the holed square. WriteTestFont
 * saves the font into a folder; InstallTestFont does so in a per-process temporary folder and
 * registers the file with fontconfig.
 */
#include "tests/support/test_font.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace komalore_test {

namespace {

// Big-endian writer for the font's tables.
struct Bytes {
    std::string data;
    // The high byte goes first, so U32(0x00010000) appends 00 01 00 00.
    void U8(unsigned v) { data.push_back(static_cast<char>(v & 0xFF)); }
    void U16(unsigned v) {
        U8(v >> 8);
        U8(v);
    }
    // Negative values are stored as two's complement, so I16(-120) appends FF 88.
    void I16(int v) { U16(static_cast<unsigned>(v) & 0xFFFF); }
    void U32(std::uint32_t v) {
        U16(v >> 16);
        U16(v & 0xFFFF);
    }
    void Pad4() {
        while (data.size() % 4) U8(0);
    }
};

struct Point {
    int x, y;
};
using Contour = std::vector<Point>;

// A simple glyph of straight on-curve contours.
std::string Glyph(const std::vector<Contour>& contours) {
    Bytes g;
    // No contours means zero bytes, which loca records as a glyph with no outline.
    if (contours.empty()) return {};
    // The box starts inverted, so the first point sets every side of it.
    int xMin = 1 << 15, yMin = 1 << 15, xMax = -(1 << 15), yMax = -(1 << 15);
    for (const Contour& c : contours) {
        for (const Point& p : c) {
            xMin = std::min(xMin, p.x), yMin = std::min(yMin, p.y);
            xMax = std::max(xMax, p.x), yMax = std::max(yMax, p.y);
        }
    }
    g.I16(static_cast<int>(contours.size()));
    g.I16(xMin), g.I16(yMin), g.I16(xMax), g.I16(yMax);
    int last = -1;
    // Each entry is the index of a contour's last point, counted over all contours: a square and
    // then a hole of four points each give 3 and 7.
    for (const Contour& c : contours) g.U16(static_cast<unsigned>(last += static_cast<int>(c.size())));
    g.U16(0);  // no instructions
    for (const Contour& c : contours) {
        // Flag 0x01 alone means on the curve with no short-vector or same bits, so every
        // coordinate takes a signed 16-bit delta.
        for (std::size_t i = 0; i < c.size(); ++i) g.U8(0x01);  // on the curve, two-byte deltas
    }
    // Deltas run from the previous point, across contour boundaries, starting at 0. The square's x
    // deltas are 100, 0, 800, 0, and the hole's first is 300 - 900 = -600.
    Point pen{0, 0};
    for (const Contour& c : contours) {
        for (const Point& p : c) g.I16(p.x - pen.x), pen.x = p.x;
    }
    for (const Contour& c : contours) {
        for (const Point& p : c) g.I16(p.y - pen.y), pen.y = p.y;
    }
    g.Pad4();
    return g.data;
}

// Sums big-endian 32-bit words, treating bytes past the end as zero, with the sum wrapping modulo
// 2^32.
std::uint32_t Checksum(const std::string& table) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < table.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            word = (word << 8) | (i + k < table.size() ? static_cast<unsigned char>(table[i + k]) : 0u);
        }
        sum += word;
    }
    return sum;
}

std::string NameTable() {
    const std::map<int, std::string> names = {{1, kTestFontFamily},
                                              {2, "Regular"},
                                              {4, std::string(kTestFontFamily) + " Regular"},
                                              {6, "KomaloreTestGaiji-Regular"}};
    Bytes records, strings;
    for (const auto& [id, text] : names) {
        // Platform 3, encoding 1, language 0x409, which is Windows Unicode BMP in US English.
        records.U16(3), records.U16(1), records.U16(0x409), records.U16(static_cast<unsigned>(id));
        // The length is in bytes, two per character, and the offset counts from the start of the
        // string storage.
        records.U16(static_cast<unsigned>(text.size() * 2)), records.U16(static_cast<unsigned>(strings.data.size()));
        for (char c : text) strings.U16(static_cast<unsigned char>(c));  // ASCII in UTF-16BE
    }
    Bytes t;
    // Storage begins after 6 header bytes plus 12 per record, which is 54 for four names.
    t.U16(0), t.U16(static_cast<unsigned>(names.size())), t.U16(static_cast<unsigned>(6 + records.data.size()));
    return t.data + records.data + strings.data;
}

std::string CmapTable() {
    // Format 4 for the Basic Multilingual Plane, format 12 for all of Unicode.
    Bytes f4;
    f4.U16(4), f4.U16(32), f4.U16(0);
    // segCountX2 is 4 for two segments; searchRange 4, entrySelector 1 and rangeShift 0 match it.
    f4.U16(4), f4.U16(4), f4.U16(1), f4.U16(0);  // two segments
    // The second segment, 0xFFFF alone, is the closing segment that format 4 requires.
    f4.U16(0xE000), f4.U16(0xFFFF), f4.U16(0);
    f4.U16(0xE000), f4.U16(0xFFFF);
    // The delta maps 0xE000 to glyph 1 modulo 65536, and the closing segment's delta of 1 maps
    // 0xFFFF to glyph 0.
    f4.U16((1 - 0xE000) & 0xFFFF), f4.U16(1);
    f4.U16(0), f4.U16(0);
    Bytes f12;
    f12.U16(12), f12.U16(0), f12.U32(16 + 2 * 12), f12.U32(0), f12.U32(2);
    f12.U32(0xE000), f12.U32(0xE000), f12.U32(1);
    // U+20BB7 lies outside the BMP, so only this subtable reaches glyph 2.
    f12.U32(0x20BB7), f12.U32(0x20BB7), f12.U32(2);
    Bytes t;
    t.U16(0), t.U16(2);
    // Offsets count from the start of cmap: 4 header bytes plus 8 per record give 20 for format 4,
    // and 20 + 32 = 52 for format 12.
    t.U16(3), t.U16(1), t.U32(4 + 2 * 8);
    t.U16(3), t.U16(10), t.U32(static_cast<std::uint32_t>(4 + 2 * 8 + f4.data.size()));
    return t.data + f4.data + f12.data;
}

}  // namespace

std::string TestFontFile() {
    const Contour square{{100, 0}, {100, 800}, {900, 800}, {900, 0}};  // clockwise: filled
    const Contour hole{{300, 200}, {700, 200}, {700, 600}, {300, 600}};  // counter-clockwise
    // Glyph indices follow this order, which the cmap relies on: 0 is empty, 1 the square, 2 the
    // holed square.
    const std::vector<std::string> glyphs = {Glyph({}), Glyph({square}), Glyph({square, hole})};

    std::map<std::string, std::string> tables;
    Bytes glyf, loca;
    for (const std::string& g : glyphs) {
        // These are 32-bit offsets, matching indexToLocFormat 1 in head. A final entry marks the
        // end of glyf, so glyph i spans entries i to i + 1.
        loca.U32(static_cast<std::uint32_t>(glyf.data.size()));
        glyf.data += g;
    }
    loca.U32(static_cast<std::uint32_t>(glyf.data.size()));
    tables["glyf"] = glyf.data;
    tables["loca"] = loca.data;

    Bytes head;
    head.U32(0x00010000), head.U32(0x00010000), head.U32(0), head.U32(0x5F0F3CF5);
    head.U16(0x000B), head.U16(1000);
    for (int i = 0; i < 4; ++i) head.U32(0);  // created, modified
    // The font's bounding box covers every outline: 100 to 900 across and 0 to 800 up.
    head.I16(100), head.I16(0), head.I16(900), head.I16(800);
    // macStyle, lowest readable size 8, direction hint 2, long loca offsets, glyph data format 0.
    head.U16(0), head.U16(8), head.I16(2), head.I16(1), head.I16(0);
    tables["head"] = head.data;

    Bytes hhea;
    hhea.U32(0x00010000), hhea.I16(880), hhea.I16(-120), hhea.I16(0), hhea.U16(1000);
    hhea.I16(100), hhea.I16(100), hhea.I16(900), hhea.I16(1), hhea.I16(0), hhea.I16(0);
    for (int i = 0; i < 4; ++i) hhea.I16(0);
    // numberOfHMetrics equals the glyph count, so hmtx needs a full pair for each glyph.
    hhea.I16(0), hhea.U16(static_cast<unsigned>(glyphs.size()));
    tables["hhea"] = hhea.data;

    Bytes hmtx;
    // Every advance is 1000, and each left side bearing equals its outline's xMin.
    for (std::size_t i = 0; i < glyphs.size(); ++i) hmtx.U16(1000), hmtx.I16(i == 0 ? 0 : 100);
    tables["hmtx"] = hmtx.data;

    Bytes maxp;
    // numGlyphs, then at most 8 points and 2 contours in one glyph; 2 zones follow the composite
    // limits.
    maxp.U32(0x00010000), maxp.U16(static_cast<unsigned>(glyphs.size())), maxp.U16(8), maxp.U16(2);
    maxp.U16(0), maxp.U16(0), maxp.U16(2);
    for (int i = 0; i < 8; ++i) maxp.U16(0);
    tables["maxp"] = maxp.data;

    tables["cmap"] = CmapTable();
    tables["name"] = NameTable();

    // The table directory, tags in order (std::map sorts them as the format wants).
    Bytes file;
    const unsigned count = static_cast<unsigned>(tables.size());
    // searchRange 128 and entrySelector 3 fit eight tables, the number this map holds: 16 * 8 =
    // 128 and log2 8 = 3, so rangeShift is 0.
    file.U32(0x00010000), file.U16(count), file.U16(128), file.U16(3), file.U16(count * 16 - 128);
    // The first table starts after the 12-byte header and 16 bytes per directory entry, at 140 for
    // eight tables.
    std::uint32_t offset = 12 + 16 * count;
    std::string body;
    for (const auto& [tag, data] : tables) {
        file.data += tag;
        // The recorded length is unpadded; only the body copy is padded, so each following offset
        // stays 4-aligned.
        file.U32(Checksum(data)), file.U32(offset), file.U32(static_cast<std::uint32_t>(data.size()));
        Bytes padded{data};
        padded.Pad4();
        body += padded.data;
        offset += static_cast<std::uint32_t>(padded.data.size());
    }
    return file.data + body;
}

std::string WriteTestFont(const std::string& folder) {
    std::filesystem::create_directories(folder);
    const std::string path = (std::filesystem::path(folder) / "komalore-test-gaiji.ttf").string();
    // An existing file of the same name is truncated and rewritten.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = TestFontFile();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

bool InstallTestFont() {
    // The file stays while the process runs and goes with it.
    struct Folder {
        std::string path;
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    const char* tmp = std::getenv("TMPDIR");
    // Static, so the folder is named once per process and its destructor removes it at exit. An
    // unset or empty TMPDIR falls back to /tmp.
    static const Folder folder{std::string(tmp && *tmp ? tmp : "/tmp") + "/komalore-test-font-" +
                               std::to_string(getpid())};
    const std::string path = WriteTestFont(folder.path);
    // A null config means fontconfig's current one; the result is true only when fontconfig
    // accepted the file.
    return FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str())) == FcTrue;
}

}  // namespace komalore_test
