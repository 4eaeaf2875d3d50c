#include "platform/display/sdl/sdl_text_input.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

namespace platform::display::sdl {

namespace {

// Characters of UTF-8 text, as SDL and the input methods count them: every byte that doesn't
// continue a sequence starts a character.
int CharacterCount(std::string_view utf8) {
    std::int64_t n = 0;
    for (unsigned char b : utf8) {
        if ((b & 0xC0) != 0x80) ++n;
    }
    return static_cast<int>(std::min<std::int64_t>(n, INT32_MAX));
}

}  // namespace

void RequestWholeCompositions() { SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1"); }

CompositionMarks MarksFromIme(std::string_view utf8, int start, int length) {
    const int n = CharacterCount(utf8);
    CompositionMarks marks;
    if (start < 0) {
        marks.cursor = n;
        return marks;
    }
    marks.cursor = std::min(start, n);
    if (length > 0) {
        marks.clauseStart = marks.cursor;
        marks.clauseLength = static_cast<int>(std::min<std::int64_t>(length, n - marks.clauseStart));
    }
    return marks;
}

unsigned TranslateComposition(const SDL_Event& e, Event& out) {
    out.type = EventType::Composition;
    CompositionMarks marks;
    unsigned window = 0;
    if (e.type == SDL_TEXTEDITING_EXT) {
        window = e.editExt.windowID;
        if (e.editExt.text) out.text = e.editExt.text;
        SDL_free(e.editExt.text);
        marks = MarksFromIme(out.text, e.editExt.start, e.editExt.length);
    } else {
        window = e.edit.windowID;
        // The fixed buffer is terminated by SDL; strnlen keeps to it all the same.
        out.text.assign(e.edit.text, strnlen(e.edit.text, sizeof(e.edit.text)));
        marks = MarksFromIme(out.text, e.edit.start, e.edit.length);
    }
    out.compositionCursor = marks.cursor;
    out.clauseStart = marks.clauseStart;
    out.clauseLength = marks.clauseLength;
    return window;
}

}  // namespace platform::display::sdl
