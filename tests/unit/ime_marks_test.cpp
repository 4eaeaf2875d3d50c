// The caret and the clause of an input method's composition, from the start and length SDL
// reports, kept inside the composition.
#include <gtest/gtest.h>

#include <climits>

#include "platform/display/sdl/sdl_text_input.h"

using platform::display::sdl::MarksFromIme;

TEST(ImeMarks, StartAndLengthBecomeCaretAndClause) {
    struct Case {
        const char* name;
        const char* text;
        int start, length;
        int cursor, clauseStart, clauseLength;
    };
    const Case cases[] = {
        // Before conversion IBus gives the caret and a length of -1.
        {"caret inside", "わたしは", 2, -1, 2, 0, 0},
        {"caret at the end", "わたしは", 4, -1, 4, 0, 0},
        // After Space, the clause with its background; the caret is at its start.
        {"clause", "私は日本語を話す", 2, 4, 2, 2, 4},
        {"no marks at all", "にほん", -1, -1, 3, 0, 0},
        {"the end of a composition", "", 0, 0, 0, 0, 0},
        // Characters, not bytes: 𠮷 takes four bytes and counts one.
        {"a character outside the BMP", "𠮷野", 1, 1, 1, 1, 1},
        // Whatever the input method sends stays inside the text.
        {"caret beyond the end", "にほん", 100, -1, 3, 0, 0},
        {"clause beyond the end", "にほん", 2, 100, 2, 2, 1},
        {"clause starting beyond the end", "にほん", 7, 3, 3, 3, 0},
        {"largest values", "にほん", INT_MAX, INT_MAX, 3, 3, 0},
        {"negative length beyond -1", "にほん", 1, INT_MIN, 1, 0, 0},
        // Broken UTF-8: every byte that doesn't continue a sequence counts.
        {"stray continuation bytes",
         "\x80\x80"
         "ab",
         9, -1, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto marks = MarksFromIme(c.text, c.start, c.length);
        EXPECT_EQ(marks.cursor, c.cursor);
        EXPECT_EQ(marks.clauseStart, c.clauseStart);
        EXPECT_EQ(marks.clauseLength, c.clauseLength);
    }
}
