// Writes the tests' own TrueType face into a folder, for end-to-end tests that point fontconfig
// at it.
//
//   make_test_font FOLDER
#include <cstdio>

#include "tests/support/test_font.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_test_font FOLDER\n");
        return 2;
    }
    std::puts(komalore_test::WriteTestFont(argv[1]).c_str());
    return 0;
}
