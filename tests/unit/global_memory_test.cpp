// Global memory: block bounds, and the one big released block kept for the next allocation of
// about its size.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/files/winbase.h"

namespace {

constexpr std::size_t kMegabyte = std::size_t{1} << 20;

class GlobalMemory : public testing::Test {
protected:
    void SetUp() override { platform::ReleaseKeptMemory(); }
    void TearDown() override { platform::ReleaseKeptMemory(); }
};

std::uint8_t* Bytes(HGLOBAL block) { return static_cast<std::uint8_t*>(static_cast<void*>(block)); }

TEST_F(GlobalMemory, ABigReleasedBlockServesTheNextAllocationOfAboutItsSize) {
    HGLOBAL first = GlobalAlloc(GMEM_FIXED, 3 * kMegabyte);
    ASSERT_NE(first, nullptr);
    std::memset(Bytes(first), 0x5A, 3 * kMegabyte);
    GlobalFree(first);
    EXPECT_EQ(platform::KeptMemoryBytes(), 3 * kMegabyte);

    // A little smaller: the same memory, bounded by what was asked for.
    HGLOBAL second = GlobalAlloc(GMEM_FIXED, 2 * kMegabyte + 5);
    EXPECT_EQ(second, first);
    EXPECT_EQ(platform::KeptMemoryBytes(), 0u);
    EXPECT_EQ(GlobalSize(second), 2 * kMegabyte + 5);
    const auto block = platform::FindMemoryBlock(Bytes(second) + 100);
    EXPECT_EQ(block.data(), Bytes(second));
    EXPECT_EQ(block.size(), 2 * kMegabyte + 5);
    EXPECT_TRUE(platform::FindMemoryBlock(Bytes(second) + 2 * kMegabyte + 5).empty());
    GlobalFree(second);

    // Zero-filled means zero-filled, whatever the memory held.
    HGLOBAL zeroed = GlobalAlloc(GMEM_ZEROINIT, 3 * kMegabyte);
    EXPECT_EQ(zeroed, first);
    for (std::size_t i = 0; i < 3 * kMegabyte; i += 4093) ASSERT_EQ(Bytes(zeroed)[i], 0) << i;
    EXPECT_EQ(Bytes(zeroed)[3 * kMegabyte - 1], 0);
    GlobalFree(zeroed);
}

TEST_F(GlobalMemory, SmallOrMuchSmallerOrBiggerAllocationsLeaveTheKeptBlockAlone) {
    HGLOBAL big = GlobalAlloc(GMEM_FIXED, 4 * kMegabyte);
    GlobalFree(big);
    ASSERT_EQ(platform::KeptMemoryBytes(), 4 * kMegabyte);
    for (const std::size_t size : {std::size_t{100}, kMegabyte, 2 * kMegabyte, 4 * kMegabyte + 1}) {
        SCOPED_TRACE(size);
        HGLOBAL other = GlobalAlloc(GMEM_FIXED, size);
        ASSERT_NE(other, nullptr);
        EXPECT_NE(other, big);
        EXPECT_EQ(platform::KeptMemoryBytes(), 4 * kMegabyte);
        EXPECT_EQ(GlobalSize(other), size);
        // Released, a smaller block makes way for nothing; a bigger one replaces the kept one.
        GlobalFree(other);
        EXPECT_EQ(platform::KeptMemoryBytes(), size > 4 * kMegabyte ? size : 4 * kMegabyte);
    }
    // Blocks under a megabyte are never kept.
    platform::ReleaseKeptMemory();
    GlobalFree(GlobalAlloc(GMEM_FIXED, kMegabyte - 1));
    EXPECT_EQ(platform::KeptMemoryBytes(), 0u);
}

TEST_F(GlobalMemory, TheKeptBlockGoesBackAfterLyingUnusedAWhile) {
    GlobalFree(GlobalAlloc(GMEM_FIXED, 2 * kMegabyte));
    EXPECT_EQ(platform::KeptMemoryReleaseDelayMs(1000), 5000);  // its clock starts here
    EXPECT_EQ(platform::KeptMemoryReleaseDelayMs(3000), 3000);
    platform::ReleaseIdleKeptMemory(5999);
    EXPECT_EQ(platform::KeptMemoryBytes(), 2 * kMegabyte);
    platform::ReleaseIdleKeptMemory(6000);
    EXPECT_EQ(platform::KeptMemoryBytes(), 0u);
    EXPECT_EQ(platform::KeptMemoryReleaseDelayMs(7000), -1);

    // A block used and released again starts its wait anew.
    GlobalFree(GlobalAlloc(GMEM_FIXED, 2 * kMegabyte));
    EXPECT_EQ(platform::KeptMemoryReleaseDelayMs(9000), 5000);
    HGLOBAL reused = GlobalAlloc(GMEM_FIXED, 2 * kMegabyte);
    GlobalFree(reused);
    EXPECT_EQ(platform::KeptMemoryReleaseDelayMs(13000), 5000);
}

TEST_F(GlobalMemory, UnknownBlocksAndNullAreRefused) {
    int local = 0;
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    EXPECT_EQ(GlobalFree(static_cast<HGLOBAL>(static_cast<void*>(&local))),
              static_cast<HGLOBAL>(static_cast<void*>(&local)));
    EXPECT_EQ(GlobalSize(static_cast<HGLOBAL>(static_cast<void*>(&local))), 0u);
    EXPECT_TRUE(platform::FindMemoryBlock(&local).empty());
}

}  // namespace
