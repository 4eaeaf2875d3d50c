// Internal invariants. Bad input is never one: a reader refuses it with an error value. A broken
// invariant is a fault in the program itself, so it stops the program at once, saying where and
// what, in every build type, before a wrong value can travel on.
#pragma once

namespace platform::detail {

[[noreturn]] void InvariantBroken(const char* expression, const char* file, int line);

}  // namespace platform::detail

#define KOMALORE_ASSERT(expression)                       \
    (static_cast<bool>(expression) ? static_cast<void>(0) \
                                   : ::platform::detail::InvariantBroken(#expression, __FILE__, __LINE__))
