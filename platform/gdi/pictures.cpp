/*
 * Keeps, per window, the rectangle and source size of the last picture drawn into it, in one
 * static list. NotePicture adds, changes or removes a window's entry and then calls the single
 * listener synchronously, but only when something changed. PictureIn reads an entry, and
 * ForgetPictures drops a window's entries without calling the listener.
 */
#include "platform/gdi/pictures.h"

#include <algorithm>
#include <vector>

namespace platform::gdi {

namespace {

struct PictureRecord {
    HWND window = nullptr;
    WindowPicture picture;
};

struct PictureRegistry {
    std::vector<PictureRecord> records;  // a window or two: the program draws its page into one
    std::function<void(HWND)> listener;
};

PictureRegistry& Registry() {
    static PictureRegistry registry;
    return registry;
}

// Exact comparison of the four rectangle edges and both source dimensions.
bool Same(const WindowPicture& a, const WindowPicture& b) {
    return a.rect.left == b.rect.left && a.rect.top == b.rect.top && a.rect.right == b.rect.right &&
        a.rect.bottom == b.rect.bottom && a.source.cx == b.source.cx && a.source.cy == b.source.cy;
}

}  // namespace

void NotePicture(HWND window, const RECT& drawn, SIZE source) {
    if (!window) return;
    PictureRegistry& r = Registry();
    auto it =
        std::find_if(r.records.begin(), r.records.end(), [&](const PictureRecord& p) { return p.window == window; });
    // Example: {10, 10, 10, 50} has no width, so an existing entry is erased and the listener
    // told; with no entry, nothing happens.
    const bool visible = drawn.right > drawn.left && drawn.bottom > drawn.top;
    if (!visible) {
        if (it == r.records.end()) return;
        r.records.erase(it);
    } else {
        const WindowPicture picture{drawn, source};
        // Drawing the same rectangle at the same source size returns here, before the listener.
        if (it != r.records.end() && Same(it->picture, picture)) return;
        if (it == r.records.end()) r.records.push_back(PictureRecord{window, picture});
        else it->picture = picture;
    }
    if (r.listener) r.listener(window);
}

std::optional<WindowPicture> PictureIn(HWND window) {
    for (const PictureRecord& p : Registry().records) {
        if (p.window == window) return p.picture;
    }
    return std::nullopt;
}

void ForgetPictures(HWND window) {
    std::erase_if(Registry().records, [&](const PictureRecord& p) { return p.window == window; });
}

// Replaces any earlier listener; an empty function turns notifications off.
void SetPictureListener(std::function<void(HWND)> listener) { Registry().listener = std::move(listener); }

}  // namespace platform::gdi
