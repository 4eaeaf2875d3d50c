// Pictures drawn into windows (the page, through DrawDib), remembered for readers beside the
// program (assistive technologies): what a window shows that is not a window of its own.
#pragma once

#include <functional>
#include <optional>

#include "platform/base/windef.h"

namespace platform::gdi {

struct WindowPicture {
    RECT rect{};  // where it was drawn, in the window's client coordinates
    SIZE source{};  // the picture's own size in pixels
};

// The last picture drawn into the window; a drawing of no size takes the picture away.
void NotePicture(HWND window, const RECT& drawn, SIZE source);
std::optional<WindowPicture> PictureIn(HWND window);
void ForgetPictures(HWND window);

// Told when a window's picture comes, goes or changes its place or size; not for a picture drawn
// again as it was, so a repaint costs nothing here.
void SetPictureListener(std::function<void(HWND)> listener);

}  // namespace platform::gdi
