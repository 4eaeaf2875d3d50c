/*
 * Finds the character, word and line spans of a box's text around an offset, as the accessibility
 * toolkit asks for them. Boundaries lists the unit limits strictly inside the text, sorted and
 * unique, and SpanAround picks the pair around an offset, with 0 and the length as the outer
 * limits. UnitBefore and UnitAfter step to a neighbour by calling UnitAt again just outside the
 * current span. Words come from an edit model built over the text, so its WordRight and WordAt
 * decide where words lie. Nothing is cached: every call rebuilds the boundaries, and for words the
 * model too.
 */
#include "platform/accessibility/text_units.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls/edit_model.h"

namespace platform::accessibility {

namespace {

bool IsLineBreak(char32_t c) { return c == U'\r' || c == U'\n'; }
bool IsBlank(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

// The limit is set before the text so that the model is given the whole text to find words in.
controls::edit::EditModel BoxModel(std::u32string_view text) {
    controls::edit::EditModel model(true);
    model.SetLimit(controls::edit::kLargestLimit);
    model.SetText(std::u32string(text));
    return model;
}

// Where a CR LF, or a lone CR or LF, begins and where the line after it starts.
struct Break {
    std::size_t at;
    std::size_t next;
};

// A CR LF pair counts as one break: "a\r\nb" gives the single Break{1, 3}, while "\n\r" gives two.
std::vector<Break> LineBreaks(std::u32string_view text) {
    std::vector<Break> breaks;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsLineBreak(text[i])) continue;
        const std::size_t next = (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ? i + 2 : i + 1;
        breaks.push_back(Break{i, next});
        // The loop's ++i then lands on `next`, so the LF of a pair is not taken as a break of its
        // own.
        i = next - 1;
    }
    return breaks;
}

// The unit boundaries strictly inside the text, ascending.
std::vector<std::size_t> Boundaries(std::u32string_view text, TextUnit unit, TextBoundary boundary) {
    std::vector<std::size_t> out;
    switch (unit) {
        case TextUnit::Character:
            for (std::size_t i = 1; i < text.size(); ++i) out.push_back(i);
            break;
        case TextUnit::Line:
            // In "ab\r\ncd", Start boundaries give 4, where the next line begins, and End
            // boundaries give 2, where the break begins.
            for (const Break& b : LineBreaks(text)) out.push_back(boundary == TextBoundary::Start ? b.next : b.at);
            break;
        case TextUnit::Word: {
            // The box's own stops: Ctrl+Right goes from word start to word start.
            const controls::edit::EditModel model = BoxModel(text);
            for (std::size_t p = 0; p < text.size();) {
                const std::size_t next = model.WordRight(p);
                // Stops if the model doesn't move forward, so the loop can't run forever.
                if (next <= p) break;
                if (boundary == TextBoundary::Start) {
                    out.push_back(next);
                } else if (!IsBlank(text[p]) && !IsLineBreak(text[p])) {
                    out.push_back(model.WordAt(p).second);
                }
                p = next;
            }
            break;
        }
    }
    // 0 and the length are left to SpanAround, and the sorting and deduplication let it search
    // with upper_bound.
    std::erase_if(out, [&](std::size_t b) { return b == 0 || b >= text.size(); });
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// upper_bound finds the first boundary past the offset: with bounds {3, 7} and length 10, offset 3
// gives {3, 7} and offset 9 gives {7, 10}.
TextSpan SpanAround(const std::vector<std::size_t>& bounds, std::size_t length, std::size_t offset) {
    offset = std::min(offset, length);
    const auto after = std::upper_bound(bounds.begin(), bounds.end(), offset);
    const std::size_t start = after == bounds.begin() ? 0 : *(after - 1);
    const std::size_t end = after == bounds.end() ? length : *after;
    return TextSpan{start, end};
}

}  // namespace

TextSpan UnitAt(std::u32string_view text, std::size_t offset, TextUnit unit, TextBoundary boundary) {
    // A character is handled without boundaries: {offset, offset + 1}, or the empty {size, size}
    // at the end.
    if (unit == TextUnit::Character) {
        const std::size_t at = std::min(offset, text.size());
        return TextSpan{at, std::min(at + 1, text.size())};
    }
    return SpanAround(Boundaries(text, unit, boundary), text.size(), offset);
}

TextSpan UnitBefore(std::u32string_view text, std::size_t offset, TextUnit unit, TextBoundary boundary) {
    const TextSpan at = UnitAt(text, offset, unit, boundary);
    // No unit lies before one starting at 0, so the result is the empty span there.
    if (at.start == 0) return TextSpan{0, 0};
    return UnitAt(text, at.start - 1, unit, boundary);
}

TextSpan UnitAfter(std::u32string_view text, std::size_t offset, TextUnit unit, TextBoundary boundary) {
    const TextSpan at = UnitAt(text, offset, unit, boundary);
    if (at.end >= text.size()) return TextSpan{text.size(), text.size()};
    // The span's end is itself a boundary, so UnitAt there returns the unit that follows.
    return UnitAt(text, at.end, unit, boundary);
}

TextSpan WordAt(std::u32string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    // Not in a word: the word before the offset is meant.
    std::size_t at = offset;
    while (at > 0 && (at == text.size() || IsBlank(text[at]) || IsLineBreak(text[at]))) --at;
    // Only an empty text, or one of nothing but blanks and breaks up to the offset, gets here: the
    // result is the empty span at the offset.
    if (at >= text.size() || IsBlank(text[at]) || IsLineBreak(text[at])) return TextSpan{offset, offset};
    const auto [start, end] = BoxModel(text).WordAt(at);
    return TextSpan{start, end};
}

}  // namespace platform::accessibility
