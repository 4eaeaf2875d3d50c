/*
 * Reports a failed internal check on standard error, with file, line and expression, then aborts.
 */
#include "platform/base/assert.h"

#include <cstdio>
#include <cstdlib>

namespace platform::detail {

void InvariantBroken(const char* expression, const char* file, int line) {
    std::fprintf(stderr, "komalore: %s:%d: internal check failed: %s\n", file, line, expression);
    std::fflush(stderr);
    std::abort();
}

}  // namespace platform::detail
