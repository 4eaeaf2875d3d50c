/*
 * Reads the scale hints a desktop publishes and turns them into one whole-number scale factor.
 * SettingsReader is a cursor over an XSETTINGS blob that refuses any read past the end, and
 * XSettingsInteger walks the blob's settings with it until the named integer turns up.
 * XftDpiFromResources scans the resource database text line by line. ChooseScale tries the scale
 * variables, then each DPI through ScaleFromDpi, and falls back to 1. Every parser answers nullopt
 * on malformed input rather than a guess.
 */
#include "platform/display/desktop_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace platform::display {

namespace {

// Reads XSETTINGS fields in the blob's own byte order, never past its end.
class SettingsReader {
public:
    // bigEndian selects how U16 and U32 put bytes together; the caller derives it from the blob's
    // first byte.
    SettingsReader(std::span<const std::uint8_t> data, bool bigEndian) : data_(data), bigEndian_(bigEndian) {}

    bool Skip(std::size_t n) {
        // pos_ never passes data_.size(), so the subtraction can't wrap, and comparing against the
        // remainder avoids overflowing pos_ + n.
        if (n > data_.size() - pos_) return false;
        pos_ += n;
        return true;
    }
    std::optional<std::uint8_t> U8() {
        if (pos_ >= data_.size()) return std::nullopt;
        return data_[pos_++];
    }
    std::optional<std::uint16_t> U16() {
        if (data_.size() - pos_ < 2) return std::nullopt;
        const std::uint8_t a = data_[pos_], b = data_[pos_ + 1];
        pos_ += 2;
        // For example, the bytes 0x01 0x02 give 0x0102 in big-endian order and 0x0201 in
        // little-endian order.
        return static_cast<std::uint16_t>(bigEndian_ ? (a << 8) | b : (b << 8) | a);
    }
    std::optional<std::uint32_t> U32() {
        if (data_.size() - pos_ < 4) return std::nullopt;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t byte = data_[pos_ + static_cast<std::size_t>(i)];
            v |= bigEndian_ ? byte << (24 - 8 * i) : byte << (8 * i);
        }
        pos_ += 4;
        return v;
    }
    std::optional<std::string_view> Bytes(std::size_t n) {
        if (n > data_.size() - pos_) return std::nullopt;
        // The view points into the blob, so it is valid only while the caller's data lives.
        std::string_view out(reinterpret_cast<const char*>(data_.data() + pos_), n);
        pos_ += n;
        return out;
    }

private:
    std::span<const std::uint8_t> data_;
    bool bigEndian_;
    std::size_t pos_ = 0;
};

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8, and 0 stays 0.
constexpr std::size_t PaddedTo4(std::size_t n) { return (n + 3) & ~static_cast<std::size_t>(3); }

std::optional<int> PositiveInteger(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text must be the number, and it must be at least 1. For example, " 2\t"
    // gives 2, while "2x", "+2", "0" and out-of-range values give nullopt.
    if (ec != std::errc{} || end != text.data() + text.size() || value < 1) return std::nullopt;
    return value;
}

std::optional<int> ScaleFromDpi(std::optional<double> dpi) {
    if (!dpi || !std::isfinite(*dpi) || *dpi <= 0) return std::nullopt;
    // Adding 0.25 makes a fraction of .75 or more round up: 168 DPI is 1.75 + 0.25, which gives 2,
    // while 167 gives 1 and 96 gives 1. The result is clamped to 1 to 8.
    return std::clamp(static_cast<int>(*dpi / 96.0 + 0.25), 1, 8);
}

}  // namespace

std::optional<std::int32_t> XSettingsInteger(std::span<const std::uint8_t> blob, std::string_view name) {
    if (blob.empty()) return std::nullopt;
    // A nonzero first byte means the most significant byte comes first, which is XSETTINGS'
    // MSBFirst.
    SettingsReader r(blob, blob[0] != 0);
    if (!r.Skip(4)) return std::nullopt;  // byte order and padding
    if (!r.U32()) return std::nullopt;  // serial
    const std::optional<std::uint32_t> count = r.U32();
    if (!count) return std::nullopt;
    // Each setting takes at least 12 bytes; a count beyond that is a lie, and the loop ends at
    // the blob's end anyway.
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto type = r.U8();
        // The type byte is followed by one unused byte.
        if (!type || !r.Skip(1)) return std::nullopt;
        const auto nameLength = r.U16();
        if (!nameLength) return std::nullopt;
        const auto settingName = r.Bytes(*nameLength);
        // The name is padded to a 4-byte boundary, so a 7-byte name is followed by 1 pad byte.
        if (!settingName || !r.Skip(PaddedTo4(*nameLength) - *nameLength)) return std::nullopt;
        if (!r.U32()) return std::nullopt;  // last-change serial
        switch (*type) {
            case 0: {  // integer
                const auto value = r.U32();
                if (!value) return std::nullopt;
                // The first integer whose name matches exactly wins, and its 32 bits are read as
                // signed.
                if (*settingName == name) return static_cast<std::int32_t>(*value);
                break;
            }
            case 1: {  // string
                const auto length = r.U32();
                // A string's value is a 32-bit length, then that many bytes, padded to 4.
                if (!length || !r.Skip(*length) || !r.Skip(PaddedTo4(*length) - *length)) return std::nullopt;
                break;
            }
            case 2:  // colour: four 16-bit channels
                if (!r.Skip(8)) return std::nullopt;
                break;
            default: return std::nullopt;  // a type this reader doesn't know: the layout is lost
        }
    }
    // The named integer wasn't in the blob, or the count ran out first.
    return std::nullopt;
}

std::optional<double> XftDpiFromResources(std::string_view resources) {
    std::optional<double> dpi;
    while (!resources.empty()) {
        const std::size_t end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        // Only trailing blanks are cut from the key, so a line beginning with a space doesn't
        // match "Xft.dpi".
        std::string_view key = line.substr(0, colon);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
        if (key != "Xft.dpi") continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        double v = 0;
        const auto [parsedEnd, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        // from_chars needs only a leading number, so "Xft.dpi:\t192 extra" gives 192; lines with
        // no number, or a zero, negative or infinite one, are skipped.
        if (ec != std::errc{} || parsedEnd == value.data() || !std::isfinite(v) || v <= 0) continue;
        dpi = v;  // a later entry overrides an earlier one, as in the resource database
    }
    return dpi;
}

int ChooseScale(const DesktopScaleHints& hints) {
    // A variable counts only as a whole number from 1 to 8. For example, "9" or "1.5" moves on to
    // the next hint.
    for (const auto& variable : {hints.komaloreScale, hints.gdkScale}) {
        if (!variable) continue;
        if (const auto s = PositiveInteger(*variable); s && *s <= 8) return *s;
    }
    for (const auto& dpi : {hints.xsettingsDpi, hints.resourcesDpi, hints.physicalDpi}) {
        if (const auto s = ScaleFromDpi(dpi)) return *s;
    }
    return 1;
}

}  // namespace platform::display
