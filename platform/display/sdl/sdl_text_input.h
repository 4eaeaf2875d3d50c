// The input method's composition as SDL reports it, made into the display's Composition event.
//
// SDL is asked for whole compositions (SDL_HINT_IME_SUPPORT_EXTENDED_TEXT): a short one comes as
// SDL_TEXTEDITING, a long one as SDL_TEXTEDITING_EXT with text of its own that this code frees.
// Both carry a start and a length in characters. A length above zero marks the clause under
// conversion, where the input method keeps its caret too; a negative length leaves only the
// caret at `start`; a negative start means no caret was given, so it goes to the end.
#pragma once

#include <string_view>

#include "platform/display/display.h"

union SDL_Event;

namespace platform::display::sdl {

// Asks SDL for whole compositions; before SDL_Init.
void RequestWholeCompositions();

struct CompositionMarks {
    int cursor = 0;
    int clauseStart = 0;
    int clauseLength = 0;  // 0: no clause
};

// The caret and the clause for a composition of `utf8`, from SDL's start and length, kept
// inside the text whatever the input method sent.
CompositionMarks MarksFromIme(std::string_view utf8, int start, int length);

// Fills `out` from an SDL_TEXTEDITING or SDL_TEXTEDITING_EXT event and frees the latter's text.
// Returns the SDL id of the window it is for.
unsigned TranslateComposition(const SDL_Event& e, Event& out);

}  // namespace platform::display::sdl
