// Characters, words and lines of a box's text, found the way the accessibility toolkit asks for
// them: the unit at, before or after an offset, bounded by unit starts or by unit ends. Words
// follow the box's own rule (a run of one kind of character: Latin, hiragana, katakana,
// ideographs, punctuation), so a reader moves by the same words as Ctrl+arrow does.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform::accessibility {

enum class TextUnit { Character, Word, Line };
enum class TextBoundary { Start, End };

struct TextSpan {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

// The span from the unit boundary at or before `offset` to the next one. With Start boundaries a
// line runs from its first character through its CR LF, a word through the blanks after it; with
// End boundaries a line runs from the previous line's end (its CR LF) to its own end. `offset` is
// clamped to the text.
TextSpan UnitAt(std::u32string_view text, std::size_t offset, TextUnit unit, TextBoundary boundary);
// The unit just before the one at `offset` (empty at the text's start) and just after it (empty at
// the end).
TextSpan UnitBefore(std::u32string_view text, std::size_t offset, TextUnit unit, TextBoundary boundary);
TextSpan UnitAfter(std::u32string_view text, std::size_t offset, TextUnit unit, TextBoundary boundary);

// The word itself (no blanks) at `offset`, or the word before it when the offset is not in one,
// as the toolkit's "string at offset" asks for words.
TextSpan WordAt(std::u32string_view text, std::size_t offset);

}  // namespace platform::accessibility
