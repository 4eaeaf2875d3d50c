#include "platform/display/sdl/sdl_selections.h"

#include <SDL.h>

namespace platform::display::sdl {

namespace {

// SDL hands out a copy to free. An empty text counts as none: SDL gives "" both for an empty
// selection and for an owner that didn't answer. The "has" queries are skipped, since each of
// them fetches the whole text from the owner once more.
std::optional<std::string> TakeSdlText(char* text) {
    if (!text) return std::nullopt;
    std::optional<std::string> out;
    if (*text) out.emplace(text);
    SDL_free(text);
    return out;
}

}  // namespace

std::optional<std::string> ReadSdlClipboard() { return TakeSdlText(SDL_GetClipboardText()); }

void WriteSdlClipboard(const std::string& utf8) { SDL_SetClipboardText(utf8.c_str()); }

std::optional<std::string> ReadSdlPrimarySelection() { return TakeSdlText(SDL_GetPrimarySelectionText()); }

void WriteSdlPrimarySelection(const std::string& utf8) { SDL_SetPrimarySelectionText(utf8.c_str()); }

}  // namespace platform::display::sdl
