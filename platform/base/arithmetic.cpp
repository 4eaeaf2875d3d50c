/*
 * Computes MulDiv on magnitudes in 64 bits, then restores the sign.
 */
#include "platform/base/arithmetic.h"

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    // In 64 bits so that the product can't overflow.
    const long long product = static_cast<long long>(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const long long magnitude = product < 0 ? -product : product;
    const long long divisor = denominator < 0 ? -static_cast<long long>(denominator) : denominator;
    // Adding half the divisor rounds halves away from zero: 5 * 1 / 2 gives 3, -5 * 1 / 2 gives
    // -3.
    const long long q = (magnitude + divisor / 2) / divisor;
    // A negative result may reach -2147483648, one past int's largest value.
    if (q > 2147483647LL + (negative ? 1 : 0)) return -1;
    return static_cast<int>(negative ? -q : q);
}
