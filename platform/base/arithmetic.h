// Integer helpers for coordinates and sizes that may come from outside (a page's header, a
// program's arguments): clamping 64-bit intermediate results back to 32 bits, and MulDiv.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/base/windef.h"

namespace platform {

// LONG is the 32-bit int of every coordinate; a result clamped to it fits an int as well.
static_assert(std::numeric_limits<LONG>::min() == std::numeric_limits<int>::min() &&
              std::numeric_limits<LONG>::max() == std::numeric_limits<int>::max());

// A 64-bit intermediate clamped to LONG's (and int's) range.
constexpr LONG ClampToLong(std::int64_t v) {
    return static_cast<LONG>(
        std::clamp<std::int64_t>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

}  // namespace platform

// number * numerator / denominator in 64 bits, rounded half away from zero; -1 when the
// denominator is 0 or the result leaves int's range.
int MulDiv(int number, int numerator, int denominator);
