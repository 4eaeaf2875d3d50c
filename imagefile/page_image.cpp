/*
 * Keeps a fixed global memory block for a page's picture, with a count of the bytes read into it.
 * Append and AppendFrom fill it in order from its start, while ReadLe, Dimension and Bits look
 * only at bytes already read, so a page cut short yields nothing rather than unwritten bytes.
 */
#include "imagefile/page_image.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "imagefile/picture_extent.h"

PageImage::PageImage(std::size_t length) : length_(length) {
    data_ = static_cast<BYTE*>(static_cast<void*>(GlobalAlloc(GMEM_FIXED, length)));
    if (!data_) throw std::bad_alloc();
}

PageImage::~PageImage() { GlobalFree(static_cast<HGLOBAL>(static_cast<void*>(data_))); }

void PageImage::Append(const BYTE* bytes, std::size_t count) {
    // Subtracting can't wrap: neither append lets bytesRead_ pass length_.
    count = std::min(count, length_ - bytesRead_);
    if (count == 0) return;
    std::memcpy(data_ + bytesRead_, bytes, count);
    bytesRead_ += count;
}

bool PageImage::AppendFrom(CFile& file, std::uint64_t count) {
    // A count larger than the room left fails before any read, leaving the block as it was.
    if (count > length_ - bytesRead_) return false;
    // One read takes at most UINT_MAX bytes; a bigger page is read in parts.
    constexpr std::uint64_t kLargestRead = std::uint64_t{1} << 30;
    while (count > 0) {
        // Example: 3 GiB arrives as three reads of 1 GiB each.
        const UINT part = static_cast<UINT>(std::min(count, kLargestRead));
        const UINT got = file.Read(data_ + bytesRead_, part);
        // Bytes that did arrive are counted before a short read gives up, so BytesRead stays true.
        bytesRead_ += got;
        if (got != part) return false;
        count -= part;
    }
    return true;
}

std::optional<std::uint32_t> PageImage::ReadLe(std::size_t offset, int bytes) const {
    // Tests offset and width against the bytes read without adding them, so a huge offset can't
    // wrap the sum.
    if (bytesRead_ < offset || bytesRead_ - offset < static_cast<std::size_t>(bytes)) return std::nullopt;
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<std::uint32_t>(data_[offset + static_cast<std::size_t>(i)]) << (8 * i);
    return v;
}

std::optional<LONG> PageImage::Dimension(std::size_t coreOffset, std::size_t infoOffset) const {
    const auto headerSize = ReadLe(0, 4);
    if (!headerSize) return std::nullopt;
    if (*headerSize == kCoreHeaderSize) return ReadLe(coreOffset, 2);
    const auto v = ReadLe(infoOffset, 4);
    if (!v) return std::nullopt;
    return static_cast<LONG>(*v);
}

BYTE* PageImage::Bits(DWORD bfOffBits) {
    // bfOffBits counts from the file's start and the block from offset 14: bfOffBits 54 gives
    // block offset 40.
    if (bfOffBits < kFileHeaderSize) return nullptr;
    const std::size_t offset = bfOffBits - kFileHeaderSize;
    if (offset >= bytesRead_) return nullptr;
    return data_ + offset;
}
