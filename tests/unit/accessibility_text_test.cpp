// The accessibility layer's pure parts: text units as the toolkit asks for them, names without
// mnemonic markers, and key bindings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/accessibility/node.h"
#include "platform/accessibility/text_units.h"
#include "platform/base/codepage.h"

using platform::DecodeUtf8;
using platform::accessibility::TextBoundary;
using platform::accessibility::TextSpan;
using platform::accessibility::TextUnit;

// Found by argument lookup, so that a failed comparison prints the span.
namespace platform::accessibility {
std::ostream& operator<<(std::ostream& out, const TextSpan& s);
std::ostream& operator<<(std::ostream& out, const TextSpan& s) { return out << "[" << s.start << ", " << s.end << ")"; }
}  // namespace platform::accessibility

namespace {

struct UnitCase {
    const char* text;
    std::size_t offset;
    TextUnit unit;
    TextBoundary boundary;
    TextSpan at;
    TextSpan before;
    TextSpan after;
};

}  // namespace

TEST(AccessibleText, UnitsAtBeforeAndAfterAnOffset) {
    // "ab cd\r\nef": a, b, space, c, d, CR, LF, e, f.
    const char* lines = "ab cd\r\nef";
    const std::vector<UnitCase> cases = {
        {lines, 0, TextUnit::Character, TextBoundary::Start, {0, 1}, {0, 0}, {1, 2}},
        {lines, 9, TextUnit::Character, TextBoundary::Start, {9, 9}, {8, 9}, {9, 9}},
        // Word starts: a word runs through the blanks after it; a line break ends one.
        {lines, 1, TextUnit::Word, TextBoundary::Start, {0, 3}, {0, 0}, {3, 5}},
        {lines, 3, TextUnit::Word, TextBoundary::Start, {3, 5}, {0, 3}, {5, 7}},
        {lines, 8, TextUnit::Word, TextBoundary::Start, {7, 9}, {5, 7}, {9, 9}},
        // Word ends: from the end of the word before to the end of this one.
        {lines, 1, TextUnit::Word, TextBoundary::End, {0, 2}, {0, 0}, {2, 5}},
        {lines, 4, TextUnit::Word, TextBoundary::End, {2, 5}, {0, 2}, {5, 9}},
        // Lines: with Start boundaries through the CR LF, with End boundaries from the one before.
        {lines, 2, TextUnit::Line, TextBoundary::Start, {0, 7}, {0, 0}, {7, 9}},
        {lines, 8, TextUnit::Line, TextBoundary::Start, {7, 9}, {0, 7}, {9, 9}},
        {lines, 2, TextUnit::Line, TextBoundary::End, {0, 5}, {0, 0}, {5, 9}},
        {lines, 8, TextUnit::Line, TextBoundary::End, {5, 9}, {0, 5}, {9, 9}},
        // The box's own words: a change of script is a word boundary, as Ctrl+arrow stops.
        {"ふきだしテキスト漢字", 1, TextUnit::Word, TextBoundary::Start, {0, 4}, {0, 0}, {4, 8}},
        {"ふきだしテキスト漢字", 9, TextUnit::Word, TextBoundary::Start, {8, 10}, {4, 8}, {10, 10}},
        // Offsets past the end are taken as the end.
        {"ab", 50, TextUnit::Line, TextBoundary::Start, {0, 2}, {0, 0}, {2, 2}},
        {"", 0, TextUnit::Word, TextBoundary::Start, {0, 0}, {0, 0}, {0, 0}},
    };
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.offset) + " unit " +
                     std::to_string(static_cast<int>(c.unit)) +
                     (c.boundary == TextBoundary::Start ? " start" : " end"));
        const std::u32string text = DecodeUtf8(c.text);
        EXPECT_EQ(platform::accessibility::UnitAt(text, c.offset, c.unit, c.boundary), c.at);
        EXPECT_EQ(platform::accessibility::UnitBefore(text, c.offset, c.unit, c.boundary), c.before);
        EXPECT_EQ(platform::accessibility::UnitAfter(text, c.offset, c.unit, c.boundary), c.after);
    }
}

TEST(AccessibleText, TheWordAtAnOffsetIsTheWordItselfOrTheOneBefore) {
    struct Case {
        const char* text;
        std::size_t offset;
        TextSpan word;
    };
    const std::vector<Case> cases = {
        {"ab  cd", 1, {0, 2}},   {"ab  cd", 3, {0, 2}},  // in the blanks: the word before
        {"ab  cd", 6, {4, 6}},  // at the end: the last word
        {"  ab", 0, {0, 0}},  // blanks with no word before
        {"ab\r\ncd", 2, {0, 2}}, {"文字だ", 0, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.offset));
        EXPECT_EQ(platform::accessibility::WordAt(DecodeUtf8(c.text), c.offset), c.word);
    }
}

TEST(AccessibleNames, MnemonicMarkersAndKeyBindings) {
    using namespace platform::accessibility;
    struct Case {
        const char* text;
        const char* name;
        char32_t mnemonic;
    };
    const std::vector<Case> cases = {
        {"はい(&Y)", "はい(Y)", U'y'},        {"閉じる(&C)", "閉じる(C)", U'c'}, {"Save && Quit", "Save & Quit", 0},
        {"&&Tom &Jerry", "&Tom Jerry", U'j'}, {"trailing &", "trailing ", 0},    {"OK", "OK", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::EncodeUtf8(WithoutMnemonicMarkers(DecodeUtf8(c.text))), c.name);
        EXPECT_EQ(MnemonicOf(DecodeUtf8(c.text)), c.mnemonic);
    }
    EXPECT_EQ(AcceleratorName(U"Alt+F4"), "<Alt>F4");
    EXPECT_EQ(AcceleratorName(U"Ctrl+Z"), "<Control>z");
    EXPECT_EQ(AcceleratorName(U"Ctrl+Shift+S"), "<Control><Shift>s");
    EXPECT_EQ(AcceleratorName(U"Ctrl++"), "<Control>+");
    EXPECT_EQ(AcceleratorName(U"Del"), "Del");
}
