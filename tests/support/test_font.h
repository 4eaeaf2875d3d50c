// A small TrueType face made for the tests, so that glyph fallback can be checked against shapes
// known to the pixel whatever fonts the machine has. Its glyphs, on an em of 1000 units with the
// baseline 120 units above the bottom:
//   U+E000, the first user-defined character (code page 932 F0 40): a solid square over
//     x 100..900, y 0..800;
//   U+20BB7 "𠮷": the same square with a hole over x 300..700, y 200..600.
// No installed face has either of them.
#pragma once

#include <string>

namespace komalore_test {

constexpr const char* kTestFontFamily = "Komalore Test Gaiji";

// The face as the bytes of a .ttf file.
std::string TestFontFile();

// Writes the face into `folder` (created when missing); returns the file's path.
std::string WriteTestFont(const std::string& folder);

// Makes the face known to fontconfig for the rest of the process, before the program's first
// look at the fonts; returns false when fontconfig refused it.
bool InstallTestFont();

}  // namespace komalore_test
