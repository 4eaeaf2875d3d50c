// Handles in the layer's tables once their counter has gone round.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "platform/base/handle_table.h"

namespace {

// A long session makes and frees handles by the million (a few per paint). Once the counter
// wraps, a new object must not take the handle of one still alive: it would replace it, and
// whoever held the old handle would reach the new object.
TEST(HandleTable, ACounterThatWentRoundSkipsHandlesStillInUse) {
    platform::HandleTable<int> table(0x47, 4);  // 15 handles before the counter goes round
    const std::uintptr_t kept = table.Add(std::make_unique<int>(1));
    const std::uintptr_t alsoKept = table.Add(std::make_unique<int>(2));
    std::set<std::uintptr_t> given;
    for (int i = 0; i < 100; ++i) {
        const std::uintptr_t handle = table.Add(std::make_unique<int>(100 + i));
        EXPECT_NE(handle, kept);
        EXPECT_NE(handle, alsoKept);
        EXPECT_EQ(handle >> 24, 0x47u);
        EXPECT_NE(handle & 0xFFFFFF, 0u);
        ASSERT_NE(table.Find(handle), nullptr);
        EXPECT_EQ(*table.Find(handle), 100 + i);
        given.insert(handle);
        table.Remove(handle);
    }
    EXPECT_EQ(*table.Find(kept), 1);
    EXPECT_EQ(*table.Find(alsoKept), 2);
    EXPECT_EQ(table.Size(), 2u);
    // Freed handles did come round again: the counter is what wrapped, not the table.
    EXPECT_EQ(given.size(), 13u);
}

// A full table hands out every free value before it would repeat a live one.
TEST(HandleTable, EveryFreeValueIsUsedBeforeTheTableIsFull) {
    platform::HandleTable<int> table(0x44, 3);  // seven values
    std::vector<std::uintptr_t> handles;
    for (int i = 0; i < 7; ++i) handles.push_back(table.Add(std::make_unique<int>(i)));
    EXPECT_EQ(std::set<std::uintptr_t>(handles.begin(), handles.end()).size(), 7u);
    table.Remove(handles[3]);
    EXPECT_EQ(table.Add(std::make_unique<int>(42)), handles[3]);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(*table.Find(handles[i]), i == 3 ? 42 : i);
}

}  // namespace
