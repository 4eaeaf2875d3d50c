// A page file in memory: the bytes of its picture after the file's 14-byte header, so that block
// offset 0 is the info header. The block comes from the global memory allocator, which lets the
// DIB drawing service find its bounds. It is filled from its start by reads, and knows how many of
// its bytes were read: nothing it hands out reaches past them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/files/afx_file.h"
#include "platform/files/winbase.h"
#include "platform/gdi/wingdi.h"

constexpr std::size_t kFileHeaderSize = 14;

class PageImage {
public:
    // A block for `length` bytes, none of them read yet; throws std::bad_alloc when there is no
    // memory for it.
    explicit PageImage(std::size_t length);
    ~PageImage();
    PageImage(const PageImage&) = delete;
    PageImage& operator=(const PageImage&) = delete;

    std::size_t Length() const { return length_; }
    std::size_t BytesRead() const { return bytesRead_; }
    bool Complete() const { return bytesRead_ == length_; }

    // Puts bytes already read from the file after those the block holds, as far as they fit.
    void Append(const BYTE* bytes, std::size_t count);
    // Reads up to `count` bytes of the file into the block after those it holds, as far as they
    // fit; false when fewer arrived.
    bool AppendFrom(CFile& file, std::uint64_t count);

    // The info header's width and height in the header's own layout (16-bit in a 12-byte core
    // header, 32-bit in any other), when the bytes read hold them.
    std::optional<LONG> Width() const { return Dimension(4, 4); }
    std::optional<LONG> Height() const { return Dimension(6, 8); }

    LPBITMAPINFOHEADER Header() { return reinterpret_cast<LPBITMAPINFOHEADER>(data_); }
    // The pixels at file offset `bfOffBits`, or null when that offset lies past the bytes read.
    BYTE* Bits(DWORD bfOffBits);

private:
    std::optional<std::uint32_t> ReadLe(std::size_t offset, int bytes) const;
    // A 16-bit field at `coreOffset` of a core header, or a signed 32-bit one at `infoOffset`.
    std::optional<LONG> Dimension(std::size_t coreOffset, std::size_t infoOffset) const;

    BYTE* data_ = nullptr;
    std::size_t length_ = 0;
    std::size_t bytesRead_ = 0;
};
