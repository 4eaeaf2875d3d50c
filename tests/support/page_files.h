// Page files of every kind for the page tests: a DIB built from a recipe with its 14-byte file
// header in front, and the top-down twin of an uncompressed bottom-up page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/bmp_builder.h"
#include "tests/unit/dib_test_support.h"

namespace komalore_test {

// The whole file of a DIB: "BM", the file's size, and bfOffBits pointing at the DIB's bits.
inline std::string BmpFile(const dibtest::Dib& dib) {
    std::string file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    PutLe(file, 2, static_cast<std::uint32_t>(14 + dib.bytes.size()), 4);
    PutLe(file, 10, static_cast<std::uint32_t>(14 + dib.bitsOffset), 4);
    file.append(dib.bytes.begin(), dib.bytes.end());
    return file;
}

inline std::string BmpFile(const dibtest::DibRecipe& recipe) { return BmpFile(dibtest::BuildDib(recipe)); }

// The same picture stored top row first: the height negated and the rows in the other order. The
// file must be an uncompressed bottom-up one with a 40-byte or longer info header.
inline std::string TopDownTwin(const std::string& bottomUp) {
    std::string file = bottomUp;
    const auto width = static_cast<std::int32_t>(GetLe(file, 18, 4));
    const auto height = static_cast<std::int32_t>(GetLe(file, 22, 4));
    const std::uint32_t bitCount = GetLe(file, 28, 2);
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
    const std::size_t offBits = GetLe(file, 10, 4);
    PutLe(file, 22, static_cast<std::uint32_t>(-height), 4);
    for (std::int32_t row = 0; row < height; ++row) {
        const std::size_t from = offBits + rowBytes * static_cast<std::size_t>(row);
        const std::size_t to = offBits + rowBytes * static_cast<std::size_t>(height - 1 - row);
        file.replace(to, rowBytes, bottomUp, from, rowBytes);
    }
    return file;
}

}  // namespace komalore_test
