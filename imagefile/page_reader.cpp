// Reading a page file into memory.
//
// The file's headers are read first, and then just the bytes they say the picture takes: the
// page block holds the info header, the colour masks and table and the pixel rows (or the
// compressed stream), and nothing the file holds after them. A file may claim gigabytes it
// doesn't have, or carry anything behind its picture; neither costs a read. A header that asks for
// more bytes than the file holds describes a page cut short, which is read no further and drawn
// not at all, as a file that can't be read in full.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <span>
#include <vector>

#include "editor/lettering_dlg.h"
#include "imagefile/picture_extent.h"

namespace {

// A compressed stream of unstated length is read in parts of this size until its end shows;
// what a part holds past the end is dropped.
constexpr std::size_t kStreamReadPart = 4096;

std::uint32_t Le32(const BYTE* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads `count` more bytes onto the end of `bytes`; false when fewer arrived.
bool ReadOnto(CFile& file, std::vector<BYTE>& bytes, std::size_t count) {
    const std::size_t had = bytes.size();
    bytes.resize(had + count);
    const UINT got = file.Read(bytes.data() + had, static_cast<UINT>(count));
    bytes.resize(had + got);
    return got == count;
}

// The picture whose compressed stream doesn't state its length: the known part, then the stream
// in parts until its own codes end it or the file does.
std::unique_ptr<PageImage> ReadWithUnstatedStream(CFile& file, const PictureExtent& extent, std::span<const BYTE> head,
                                                  std::uint64_t available) {
    if (extent.knownBytes > SIZE_MAX || extent.knownBytes > UINT_MAX) return nullptr;
    std::vector<BYTE> bytes(head.begin(), head.end());
    if (!ReadOnto(file, bytes, static_cast<std::size_t>(extent.knownBytes) - head.size())) return nullptr;
    const auto streamStart = static_cast<std::size_t>(extent.streamStart);
    RleStreamEnd streamEnd(extent.fourBitStream, extent.rows);
    for (;;) {
        const std::span<const BYTE> stream(bytes.data() + streamStart, bytes.size() - streamStart);
        if (const auto length = streamEnd.Scan(stream)) {
            bytes.resize(streamStart + *length);
            break;
        }
        // A stream without its end runs to the end of the file, as far as it goes.
        if (bytes.size() >= available) break;
        const std::size_t part =
            static_cast<std::size_t>(std::min<std::uint64_t>(kStreamReadPart, available - bytes.size()));
        if (!ReadOnto(file, bytes, part)) return nullptr;
    }
    auto page = std::make_unique<PageImage>(bytes.size());
    page->Append(bytes.data(), bytes.size());
    return page;
}

}  // namespace

std::unique_ptr<PageImage> CLetteringDlg::LoadPageImage(CFile& file) {
    const std::uint64_t length = file.GetLength();
    m_pageHeader = BITMAPFILEHEADER{};
    const UINT headerRead = file.Read(&m_pageHeader, sizeof(BITMAPFILEHEADER));
    if (headerRead < sizeof(BITMAPFILEHEADER)) return nullptr;
    if (m_pageHeader.bfType != 0x4D42) {
        AfxMessageBox("NOT BITMAP", MB_OK);
        return nullptr;
    }
    if (length < sizeof(BITMAPFILEHEADER)) return nullptr;
    const std::uint64_t available = length - sizeof(BITMAPFILEHEADER);

    // The info header's size says which layout it has, and how much of it tells the picture's size.
    std::array<BYTE, kInfoHeaderSize> head{};
    if (available < 4 || file.Read(head.data(), 4) != 4) return nullptr;
    const auto headBytes = MeasuredHeaderBytes(Le32(head.data()));
    if (!headBytes || *headBytes > available) return nullptr;
    const UINT rest = static_cast<UINT>(*headBytes - 4);
    if (file.Read(head.data() + 4, rest) != rest) return nullptr;
    const std::span<const BYTE> headBytesRead(head.data(), *headBytes);

    const auto extent = MeasurePicture(m_pageHeader, headBytesRead);
    if (!extent || extent->knownBytes > available) return nullptr;
    if (extent->streamLengthUnstated) return ReadWithUnstatedStream(file, *extent, headBytesRead, available);
    if (extent->knownBytes > SIZE_MAX) return nullptr;

    auto page = std::make_unique<PageImage>(static_cast<std::size_t>(extent->knownBytes));
    page->Append(headBytesRead.data(), headBytesRead.size());
    if (!page->AppendFrom(file, extent->knownBytes - headBytesRead.size())) return nullptr;
    return page;
}
