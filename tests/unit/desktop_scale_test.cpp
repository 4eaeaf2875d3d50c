// The desktop's scale settings: which one decides, and blobs and strings that lie.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/desktop_scale.h"

namespace {

using platform::display::ChooseScale;
using platform::display::DesktopScaleHints;
using platform::display::XftDpiFromResources;
using platform::display::XSettingsInteger;

// An XSETTINGS blob in either byte order.
class SettingsBlob {
public:
    // Each setter appends one complete setting and then patches the count, so the bytes form a
    // well-formed blob after every call in a chain. A big-endian blob writes every multi-byte
    // number with its most significant byte first.
    explicit SettingsBlob(bool bigEndian) : big_(bigEndian) {
        // Byte 0 gives the byte order: 1 for big-endian, 0 for little. Three zero bytes follow,
        // then the serial takes bytes 4..7 and the count takes bytes 8..11.
        bytes_ = {static_cast<std::uint8_t>(big_ ? 1 : 0), 0, 0, 0};
        U32(7);  // serial
        U32(0);  // count, patched by Count()
    }
    SettingsBlob& Integer(const std::string& name, std::int32_t value) {
        Head(0, name);
        U32(static_cast<std::uint32_t>(value));
        return Count();
    }
    SettingsBlob& String(const std::string& name, const std::string& value) {
        Head(1, name);
        U32(static_cast<std::uint32_t>(value.size()));
        bytes_.insert(bytes_.end(), value.begin(), value.end());
        Pad();
        return Count();
    }
    SettingsBlob& Colour(const std::string& name) {
        Head(2, name);
        // Eight 0xFF bytes stand for the four 16-bit channels of the value; eight is a multiple of
        // four, so no padding follows.
        bytes_.insert(bytes_.end(), 8, 0xFF);
        return Count();
    }
    std::vector<std::uint8_t> bytes_;

private:
    void U16(std::uint16_t v) {
        if (big_) bytes_.insert(bytes_.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
        else bytes_.insert(bytes_.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
    }
    void U32(std::uint32_t v) {
        // For big-endian, i = 0 shifts by 24, so 0x01020304 comes out as 01 02 03 04;
        // little-endian gives 04 03 02 01.
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (big_ ? 24 - 8 * i : 8 * i)));
    }
    // Pads the whole blob to a multiple of four. The 12-byte header and the padding after every
    // earlier entry make this the same as padding within the current entry.
    void Pad() {
        while (bytes_.size() % 4) bytes_.push_back(0);
    }
    // An entry's head is the type byte (0 integer, 1 string, 2 colour here), one zero byte, the
    // 16-bit name length, the name padded to four bytes, and then the entry's own serial.
    void Head(std::uint8_t type, const std::string& name) {
        bytes_.push_back(type);
        bytes_.push_back(0);
        U16(static_cast<std::uint16_t>(name.size()));
        bytes_.insert(bytes_.end(), name.begin(), name.end());
        Pad();
        U32(1);  // last-change serial
    }
    // Rewrites bytes 8..11 from count_ in the blob's byte order, so the stored count always equals
    // the number of settings appended so far.
    SettingsBlob& Count() {
        ++count_;
        const std::size_t at = 8;
        for (int i = 0; i < 4; ++i) {
            bytes_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(count_ >> (big_ ? 24 - 8 * i : 8 * i));
        }
        return *this;
    }
    bool big_;
    std::uint32_t count_ = 0;
};

TEST(DesktopScale, XSettingsFindsTheIntegerPastOtherKindsInBothByteOrders) {
    for (bool big : {false, true}) {
        SettingsBlob blob(big);
        blob.String("Net/ThemeName", "Adwaita")
            .Colour("Gtk/Colour")
            .Integer("Gdk/WindowScalingFactor", 1)
            .Integer("Xft/DPI", 196608);
        // 196608 is 192 × 1024; XSettingsInteger returns the raw integer, not a DPI.
        EXPECT_EQ(XSettingsInteger(blob.bytes_, "Xft/DPI"), 196608) << "big-endian " << big;
        EXPECT_EQ(XSettingsInteger(blob.bytes_, "Xft/Antialias"), std::nullopt);
    }
}

TEST(DesktopScale, XSettingsThatLieGiveNothingAndReadNothingBeyondTheBlob) {
    SettingsBlob blob(false);
    blob.String("Net/ThemeName", "Adwaita").Integer("Xft/DPI", 98304);
    const std::vector<std::uint8_t> whole = blob.bytes_;
    // Every cut short of the value itself loses it; none reads past the end (the sanitizers
    // watch the copy, which has exactly the bytes given).
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        // cut stops one short of the whole size, so the last byte of the value is always missing.
        const std::vector<std::uint8_t> shorter(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(XSettingsInteger(shorter, "Xft/DPI"), std::nullopt) << "cut at " << cut;
    }
    std::vector<std::uint8_t> hugeCount = whole;
    hugeCount[8] = hugeCount[9] = hugeCount[10] = hugeCount[11] = 0xFF;
    // A count of 0xFFFFFFFF still yields the value, because the reader stops at the end of the
    // bytes rather than trusting the count.
    EXPECT_EQ(XSettingsInteger(hugeCount, "Xft/DPI"), 98304);
    std::vector<std::uint8_t> hugeString = whole;
    // Offset 36 is the 12 header bytes, 4 bytes of entry head, "Net/ThemeName" padded from 13 to
    // 16, and the 4-byte serial. With bytes 36 and 39 set, the little-endian length becomes
    // 0x7F0000FF, far past the blob.
    hugeString[12 + 4 + 16 + 4] = 0xFF;  // the string's length, past the name and the serial
    hugeString[12 + 4 + 16 + 7] = 0x7F;
    EXPECT_EQ(XSettingsInteger(hugeString, "Xft/DPI"), std::nullopt);
    std::vector<std::uint8_t> unknownType = whole;
    // Byte 12 is the first entry's type; with an unknown type the entry's size can't be known, so
    // nothing after it is read.
    unknownType[12] = 9;
    EXPECT_EQ(XSettingsInteger(unknownType, "Xft/DPI"), std::nullopt);
}

TEST(DesktopScale, ResourcesGiveTheLastXftDpi) {
    // The last Xft.dpi line wins. An empty, non-numeric or negative value gives nothing, and so
    // does another key such as Xft.dpix.
    const struct {
        const char* resources;
        std::optional<double> dpi;
    } cases[] = {
        {"Xft.dpi:\t96\n", 96.0},
        {"Xcursor.size: 24\nXft.dpi: 192\nXft.antialias: 1\n", 192.0},
        {"Xft.dpi: 96\nXft.dpi: 144", 144.0},
        {"Xft.dpi:\n", std::nullopt},
        {"Xft.dpi: dense\n", std::nullopt},
        {"Xft.dpi: -96\n", std::nullopt},
        {"Xft.dpix: 192\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(XftDpiFromResources(c.resources), c.dpi) << c.resources;
}

TEST(DesktopScale, TheFirstUsableHintDecides) {
    // The arguments come in the order the hints are tried: the program's own scale string, GDK's,
    // then the XSETTINGS, resource and physical DPI.
    auto hints = [](std::optional<std::string_view> own, std::optional<std::string_view> gdk,
                    std::optional<double> xsettings, std::optional<double> resources, std::optional<double> physical) {
        DesktopScaleHints h;
        h.komaloreScale = own;
        h.gdkScale = gdk;
        h.xsettingsDpi = xsettings;
        h.resourcesDpi = resources;
        h.physicalDpi = physical;
        return h;
    };
    // DPI hints count in units of 96: 192 gives 2, 168 (1.75) gives 2, 144 (1.5) rounds down to 1,
    // 288 gives 3, and 5000 is capped at 8. A zero DPI is skipped in favour of the next hint.
    const struct {
        DesktopScaleHints hints;
        int scale;
    } cases[] = {
        {hints(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt), 1},
        {hints("3", "2", 192.0, 192.0, 96.0), 3},
        {hints("0", "2", std::nullopt, std::nullopt, std::nullopt), 2},  // unusable own value
        {hints("9", std::nullopt, 192.0, std::nullopt, std::nullopt), 2},  // beyond 8
        {hints("2x", std::nullopt, std::nullopt, std::nullopt, std::nullopt), 1},
        {hints(std::nullopt, std::nullopt, 192.0, 96.0, std::nullopt), 2},
        {hints(std::nullopt, std::nullopt, std::nullopt, 144.0, 300.0), 1},  // 1.5 rounds down
        {hints(std::nullopt, std::nullopt, std::nullopt, 168.0, std::nullopt), 2},
        {hints(std::nullopt, std::nullopt, std::nullopt, std::nullopt, 288.0), 3},
        {hints(std::nullopt, std::nullopt, std::nullopt, std::nullopt, 5000.0), 8},
        {hints(std::nullopt, std::nullopt, 0.0, std::nullopt, 192.0), 2},  // a zero DPI says nothing
    };
    for (const auto& c : cases) EXPECT_EQ(ChooseScale(c.hints), c.scale);
}

}  // namespace
