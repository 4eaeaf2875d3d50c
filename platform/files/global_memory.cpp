// Global memory: fixed blocks whose bounds can be found from any pointer into them.
//
// A big page is read into a fresh block on every paint and freed after it. A fresh block of tens
// of megabytes comes straight from the system, which hands it over as untouched pages: every paint
// would fault in and zero the whole block again before the read even starts. So the largest block
// released lately is kept, and the next allocation of about its size takes it over. The kept block
// goes back to the system when the editor closes or after it has lain unused for a while.
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/files/winbase.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KOMALORE_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define KOMALORE_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define KOMALORE_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define KOMALORE_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#endif
#endif
#ifndef KOMALORE_POISON
#define KOMALORE_POISON(address, size) ((void)(address), (void)(size))
#define KOMALORE_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

// Smaller blocks go back to the C library at once, which recycles them well by itself.
constexpr std::size_t kSmallestKeptBlock = std::size_t{1} << 20;
// How long a kept block may lie unused before it goes back to the system.
constexpr std::uint64_t kKeptBlockIdleMs = 5000;

struct Block {
    std::size_t size = 0;  // what was asked for: the block's bounds
    std::size_t capacity = 0;  // what the memory under it can hold
};

struct KeptBlock {
    void* address = nullptr;
    std::size_t capacity = 0;
    bool dated = false;  // the clock was read since it was kept
    std::uint64_t keptAtMs = 0;
};

struct GlobalMemory {
    // Live blocks by address, so that a pointer into one can be mapped back to its bounds.
    std::map<std::uintptr_t, Block> blocks;
    KeptBlock kept;
};

GlobalMemory& Memory() {
    static GlobalMemory memory;
    return memory;
}

void GiveBackKeptBlock(GlobalMemory& memory) {
    if (!memory.kept.address) return;
    KOMALORE_UNPOISON(memory.kept.address, memory.kept.capacity);
    std::free(memory.kept.address);
    memory.kept = KeptBlock{};
}

// The kept block, when it suits an allocation of `bytes`: big enough, and not so much bigger that
// a small allocation would tie it up while the next big one must come from the system after all.
void* TakeKeptBlock(GlobalMemory& memory, std::size_t bytes, std::size_t& capacity) {
    KeptBlock& kept = memory.kept;
    if (!kept.address || bytes > kept.capacity || bytes <= kept.capacity / 2) return nullptr;
    void* p = kept.address;
    capacity = kept.capacity;
    kept = KeptBlock{};
    return p;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
    GlobalMemory& memory = Memory();
    std::size_t capacity = bytes ? bytes : 1;
    void* p = TakeKeptBlock(memory, bytes, capacity);
    if (p) {
        // Only the asked-for bytes become usable; under the address sanitizer the rest of the
        // memory stays out of bounds.
        KOMALORE_UNPOISON(p, bytes);
        if (flags & GMEM_ZEROINIT) std::memset(p, 0, bytes);
    } else {
        // A block of zero bytes still gets an address of its own.
        p = (flags & GMEM_ZEROINIT) ? std::calloc(capacity, 1) : std::malloc(capacity);
        if (!p) {
            // The kept block may be what stands in the way.
            GiveBackKeptBlock(memory);
            p = (flags & GMEM_ZEROINIT) ? std::calloc(capacity, 1) : std::malloc(capacity);
        }
        if (!p) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    memory.blocks[reinterpret_cast<std::uintptr_t>(p)] = Block{bytes, capacity};
    return static_cast<HGLOBAL>(p);
}

HGLOBAL GlobalFree(HGLOBAL block) {
    if (!block) return nullptr;
    GlobalMemory& memory = Memory();
    auto it = memory.blocks.find(reinterpret_cast<std::uintptr_t>(block));
    if (it == memory.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return block;
    }
    const std::size_t capacity = it->second.capacity;
    memory.blocks.erase(it);
    if (capacity >= kSmallestKeptBlock && capacity >= memory.kept.capacity) {
        GiveBackKeptBlock(memory);
        KOMALORE_POISON(block, capacity);
        memory.kept = KeptBlock{block, capacity, false, 0};
    } else {
        std::free(block);
    }
    return nullptr;
}

std::size_t GlobalSize(HGLOBAL block) {
    const auto& blocks = Memory().blocks;
    auto it = blocks.find(reinterpret_cast<std::uintptr_t>(block));
    return it == blocks.end() ? 0 : it->second.size;
}

namespace platform {

std::span<const std::uint8_t> FindMemoryBlock(const void* p) {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    auto& blocks = Memory().blocks;
    auto it = blocks.upper_bound(address);
    if (it == blocks.begin()) return {};
    --it;
    if (address - it->first >= it->second.size) return {};
    return {reinterpret_cast<const std::uint8_t*>(it->first), it->second.size};
}

std::size_t KeptMemoryBytes() { return Memory().kept.capacity; }

void ReleaseKeptMemory() { GiveBackKeptBlock(Memory()); }

int KeptMemoryReleaseDelayMs(std::uint64_t nowMs) {
    KeptBlock& kept = Memory().kept;
    if (!kept.address) return -1;
    if (!kept.dated) {
        kept.dated = true;
        kept.keptAtMs = nowMs;
    }
    const std::uint64_t due = kept.keptAtMs + kKeptBlockIdleMs;
    return nowMs >= due ? 0 : static_cast<int>(due - nowMs);
}

void ReleaseIdleKeptMemory(std::uint64_t nowMs) {
    if (KeptMemoryReleaseDelayMs(nowMs) == 0) ReleaseKeptMemory();
}

}  // namespace platform
