// Presenting on a renderer (Wayland): SDL has no plain window framebuffer there, so each window
// keeps a texture at its buffer's own density, which the compositor then shows unscaled (a
// scale-2 output gets a buffer of scale 2, not a blurred enlargement). Popups drawn inside the
// window are textures of their own above it.
#include <algorithm>

#include "platform/display/sdl/sdl_display.h"

namespace platform::display::sdl {

// Tries an accelerated renderer first and then one with no flags, which lets SDL pick any
// renderer, software included. A null result means neither could be made, and Realize then
// destroys the window it was asked for.
std::unique_ptr<RendererTarget> RendererTarget::Create(SDL_Window* window) {
    // No vsync: a present must never wait for a frame the compositor may not ask for (a window
    // behind others).
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) return nullptr;
    return std::make_unique<RendererTarget>(window, renderer);
}

// The textures belong to the renderer, so the base layer and every overlay are released before the
// renderer itself is destroyed.
RendererTarget::~RendererTarget() {
    Release(base_);
    for (auto& [id, layer] : overlays_) Release(layer);
    SDL_DestroyRenderer(renderer_);
}

// Leaves the pointer null, so the next Upload makes a fresh texture, and a second Release of the
// same layer does nothing.
void RendererTarget::Release(Layer& layer) {
    if (layer.texture) SDL_DestroyTexture(layer.texture);
    layer.texture = nullptr;
}

// Density is the renderer's output pixels per window unit, rounded to the nearest whole number and
// at least 1. For example, a window 400 wide with an 800-wide buffer gives (800 + 200) / 400 = 2,
// so scale 1 yields factor 2. A window of zero width counts as density 1.
int RendererTarget::BufferFactor(int scale) const {
    int windowWidth = 0, windowHeight = 0, bufferWidth = 0, bufferHeight = 0;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    SDL_GetRendererOutputSize(renderer_, &bufferWidth, &bufferHeight);
    const int density = windowWidth > 0 ? std::max(1, (bufferWidth + windowWidth / 2) / windowWidth) : 1;
    return scale * density;
}

bool RendererTarget::Upload(Layer& layer, const Surface& surface, const RECT& dirty, int scale) {
    const int factor = BufferFactor(scale);
    RECT area = dirty;
    // The texture is made again whenever the surface size or the factor changes. After that, the
    // whole surface is uploaded rather than only the dirty part.
    if (!layer.texture || layer.width != surface.Width() || layer.height != surface.Height() ||
        layer.factor != factor) {
        Release(layer);
        layer.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                          surface.Width() * factor, surface.Height() * factor);
        if (!layer.texture) return false;
        layer.width = surface.Width();
        layer.height = surface.Height();
        layer.factor = factor;
        area = RECT{0, 0, surface.Width(), surface.Height()};  // a new texture holds nothing yet
    }
    // Right is clamped to at least left, and bottom to at least top, so w and h are never
    // negative. A dirty rect wholly outside the surface uploads nothing.
    area.left = std::clamp<LONG>(area.left, 0, surface.Width());
    area.right = std::clamp<LONG>(area.right, area.left, surface.Width());
    area.top = std::clamp<LONG>(area.top, 0, surface.Height());
    area.bottom = std::clamp<LONG>(area.bottom, area.top, surface.Height());
    const int w = area.right - area.left;
    const int h = area.bottom - area.top;
    if (w == 0 || h == 0) return true;
    const SDL_Rect rect{area.left * factor, area.top * factor, w * factor, h * factor};
    // At factor 1 the surface rows go straight into the texture, with a pitch of the surface's
    // full row in bytes.
    if (factor == 1) {
        SDL_UpdateTexture(layer.texture, &rect, surface.Row(area.top) + area.left, surface.Width() * 4);
        return true;
    }
    scratch_.resize(static_cast<std::size_t>(rect.w) * static_cast<std::size_t>(rect.h));
    Pixel* out = scratch_.data();
    for (int y = area.top; y < area.bottom; ++y) {
        const Pixel* row = surface.Row(y) + area.left;
        Pixel* first = out;
        // Each source pixel is repeated factor times across, and the widened line is then copied
        // factor - 1 more times below it. At factor 2, a row AB becomes AABB on two lines.
        for (int x = 0; x < w; ++x) std::fill_n(out + static_cast<std::ptrdiff_t>(x) * factor, factor, row[x]);
        out += rect.w;
        for (int copy = 1; copy < factor; ++copy, out += rect.w) std::copy_n(first, rect.w, out);
    }
    SDL_UpdateTexture(layer.texture, &rect, scratch_.data(), rect.w * 4);
    return true;
}

void RendererTarget::UpdateBase(const Surface& surface, const RECT& dirty, int scale) {
    Upload(base_, surface, dirty, scale);
}

void RendererTarget::UpdateOverlay(NativeId id, const Surface& surface, const RECT& dirty, POINT at, int scale) {
    // Overlays stay in insertion order, which is also the order Render draws them, so a newly
    // added id ends up on top. Updating an existing id keeps its place.
    auto it = std::find_if(overlays_.begin(), overlays_.end(), [id](const auto& o) { return o.first == id; });
    if (it == overlays_.end()) {
        overlays_.emplace_back(id, Layer{});
        it = overlays_.end() - 1;
    }
    it->second.at = at;
    Upload(it->second, surface, dirty, scale);
}

// Only records the new place; it shows at the next Render.
void RendererTarget::MoveOverlay(NativeId id, POINT at) {
    for (auto& [overlayId, layer] : overlays_) {
        if (overlayId == id) layer.at = at;
    }
}

void RendererTarget::RemoveOverlay(NativeId id) {
    for (auto& [overlayId, layer] : overlays_) {
        if (overlayId == id) Release(layer);
    }
    std::erase_if(overlays_, [id](const auto& o) { return o.first == id; });
}

void RendererTarget::Render() {
    if (!base_.texture) return;  // nothing to show before the window's first paint
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, base_.texture, nullptr, nullptr);
    for (auto& [id, layer] : overlays_) {
        if (!layer.texture) continue;
        // Overlay position and size are in window units, and each is multiplied by that layer's
        // own factor to get buffer pixels.
        const SDL_Rect to{layer.at.x * layer.factor, layer.at.y * layer.factor, layer.width * layer.factor,
                          layer.height * layer.factor};
        SDL_RenderCopy(renderer_, layer.texture, nullptr, &to);
    }
    SDL_RenderPresent(renderer_);
}

}  // namespace platform::display::sdl
