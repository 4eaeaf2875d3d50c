/*
 * Lays out one line of the edit box for display. The constructor asks FriBidi for the visual order
 * and the embedding level of each logical character. It then walks the visual order once to build
 * the inverse map, the drawn text with right-to-left characters mirrored, and the running left
 * edge of every slot. CaretX and PositionAt convert between logical caret positions and x using
 * those edges and the direction of the character beside the caret. PositionAt finds its slot
 * through FirstVisualReaching's binary search. All state is filled in the constructor and only
 * read afterwards.
 */
#include "platform/controls/edit_bidi.h"

#include <fribidi.h>

#include <algorithm>
#include <climits>
#include <numeric>

namespace platform::controls::edit {

LineLayout::LineLayout(std::u32string_view line, bool rightToLeft, const std::function<int(char32_t)>& advance) {
    // FriBidi counts in int; a line longer than that is shown in logical order.
    const std::size_t n = line.size();
    visualToLogical_.resize(n);
    // The identity order and the base level are also what remains when FriBidi fails, so every
    // path leaves n valid entries.
    std::iota(visualToLogical_.begin(), visualToLogical_.end(), 0u);
    levels_.assign(n, rightToLeft ? 1 : 0);
    if (n > 0 && n < static_cast<std::size_t>(INT_MAX / 2)) {
        const auto len = static_cast<FriBidiStrIndex>(n);
        const auto* chars = reinterpret_cast<const FriBidiChar*>(line.data());
        std::vector<FriBidiCharType> types(n);
        std::vector<FriBidiBracketType> brackets(n);
        std::vector<FriBidiLevel> levels(n);
        fribidi_get_bidi_types(chars, len, types.data());
        fribidi_get_bracket_types(chars, len, types.data(), brackets.data());
        FriBidiParType base = rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
        if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &base, levels.data())) {
            std::vector<FriBidiStrIndex> map(n);
            // The map starts as the identity because fribidi_reorder_line permutes the map it is
            // given rather than filling it.
            std::iota(map.begin(), map.end(), 0);
            if (fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), len, 0, base, levels.data(), nullptr,
                                     map.data())) {
                for (std::size_t v = 0; v < n; ++v) visualToLogical_[v] = static_cast<std::uint32_t>(map[v]);
                for (std::size_t i = 0; i < n; ++i) levels_[i] = static_cast<std::uint8_t>(levels[i]);
            }
        }
    }
    logicalToVisual_.resize(n);
    visualText_.resize(n);
    edges_.resize(n + 1);
    int x = 0;
    for (std::size_t v = 0; v < n; ++v) {
        const std::uint32_t logical = visualToLogical_[v];
        logicalToVisual_[logical] = static_cast<std::uint32_t>(v);
        char32_t c = line[logical];
        // An odd embedding level means right-to-left, so a mirrorable character such as '(' is
        // drawn as ')'.
        if (levels_[logical] & 1) {
            FriBidiChar mirrored = 0;
            if (fribidi_get_mirror_char(c, &mirrored)) c = mirrored;
        }
        visualText_[v] = c;
        edges_[v] = x;
        // Negative widths count as zero and the sum stops at INT_MAX, so edges_ never decreases,
        // which the binary search in FirstVisualReaching needs.
        const int w = std::max(0, advance(c));
        x = w > INT_MAX - x ? INT_MAX : x + w;
    }
    edges_[n] = x;
}

int LineLayout::CaretX(std::size_t position) const {
    const std::size_t n = Length();
    if (n == 0) return 0;
    // The caret stands at the leading edge of the character after it; at the end of the line,
    // at the trailing edge of the last one.
    if (position < n) {
        const std::size_t v = logicalToVisual_[position];
        // A right-to-left character's leading edge is its right one, so the caret before it sits
        // at edges_[v + 1].
        return IsRightToLeft(position) ? edges_[v + 1] : edges_[v];
    }
    const std::size_t v = logicalToVisual_[n - 1];
    return IsRightToLeft(n - 1) ? edges_[v] : edges_[v + 1];
}

std::size_t LineLayout::FirstVisualReaching(int x) const {
    // edges_[v + 1] > x: the slot's right edge lies beyond x.
    const auto it = std::upper_bound(edges_.begin() + 1, edges_.end(), x);
    return static_cast<std::size_t>(it - (edges_.begin() + 1));
}

std::size_t LineLayout::PositionAt(int x) const {
    const std::size_t n = Length();
    if (n == 0) return 0;
    std::size_t v = FirstVisualReaching(x);
    bool leftHalf;
    if (x < 0) {
        v = 0;
        leftHalf = true;
    } else if (v >= n) {
        v = n - 1;
        leftHalf = false;
    } else {
        // Ties go to the right half: with edges 10 and 20, x = 15 compares 5 < 5, which is false.
        leftHalf = x - edges_[v] < edges_[v + 1] - x;
    }
    const std::size_t logical = visualToLogical_[v];
    const bool rtl = IsRightToLeft(logical);
    // In a left-to-right character the left half means before it; in a right-to-left one the left
    // half is its trailing side, so the caret goes after it, at logical + 1.
    return leftHalf != rtl ? logical : logical + 1;
}

}  // namespace platform::controls::edit
