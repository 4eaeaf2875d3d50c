// The desktop's two text selections through SDL: the clipboard and the X primary selection.
// Text goes out as given (UTF-8 with LF line ends is what Linux programs expect) and comes back
// as the other program sent it; decoding and line ends are the reader's business.
#pragma once

#include <optional>
#include <string>

namespace platform::display::sdl {

std::optional<std::string> ReadSdlClipboard();
void WriteSdlClipboard(const std::string& utf8);
std::optional<std::string> ReadSdlPrimarySelection();
void WriteSdlPrimarySelection(const std::string& utf8);

}  // namespace platform::display::sdl
