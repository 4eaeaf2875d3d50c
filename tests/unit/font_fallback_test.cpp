// Characters a face lacks are drawn with the face fontconfig falls back to for them: the tests'
// own face supplies two that no installed face has, with shapes known to the pixel.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/base/codepage.h"
#include "platform/gdi/font_engine.h"
#include "platform/gdi/font_match.h"
#include "tests/support/test_font.h"

using namespace platform;

namespace {

class TestFontEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(komalore_test::InstallTestFont()); }
};
const auto* const kTestFont = ::testing::AddGlobalTestEnvironment(new TestFontEnvironment);

constexpr Pixel kWhite = PixelFromRgb(255, 255, 255);
constexpr Pixel kBlack = PixelFromRgb(0, 0, 0);
constexpr char32_t kGaiji = 0xE000;  // solid square
constexpr char32_t kYoshi = 0x20BB7;  // "𠮷", the square with a hole
constexpr char32_t kNobodyHasIt = 0x10FFFD;

std::shared_ptr<fonts::FontInstance> Open(const std::u32string& face, LONG height) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    const std::string name = EncodeCp932(face);
    std::strncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    return fonts::OpenFont(lf);
}

std::shared_ptr<fonts::FontInstance> Lettering(LONG height) { return Open(U"ＭＳ Ｐゴシック", height); }
std::shared_ptr<fonts::FontInstance> TestFace(LONG height) {
    return Open(DecodeUtf8(komalore_test::kTestFontFamily), height);
}

// The text drawn black on white with its pen at (10, 110).
Surface Draw(fonts::FontInstance& font, std::u32string_view text) {
    Surface s(400, 160, kWhite);
    font.DrawRun(s, Region(RECT{0, 0, s.Width(), s.Height()}), 10, 110, text, kBlack);
    return s;
}

int InkCount(const Surface& s) {
    int count = 0;
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) count += s.At(x, y) != kWhite;
    }
    return count;
}

bool Equal(const Surface& a, const Surface& b) {
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            if (a.At(x, y) != b.At(x, y)) return false;
        }
    }
    return true;
}

}  // namespace

// The face itself, as the other tests rely on it: at 100 pixels per em the square covers
// x 20..100 and the 80 rows above the baseline; the hole takes 40 x 40 out of it.
TEST(FontFallback, TheTestFaceHasTheShapesItPromises) {
    auto face = TestFace(-100);
    ASSERT_TRUE(face);
    const Surface square = Draw(*face, std::u32string(1, kGaiji));
    EXPECT_EQ(InkCount(square), 80 * 80);
    EXPECT_EQ(square.At(20, 30), kBlack);
    EXPECT_EQ(square.At(99, 109), kBlack);
    EXPECT_EQ(square.At(19, 30), kWhite);
    EXPECT_EQ(square.At(100, 30), kWhite);
    EXPECT_EQ(InkCount(Draw(*face, std::u32string(1, kYoshi))), 80 * 80 - 40 * 40);
    EXPECT_EQ(face->Advance(kYoshi), 100);
}

// The lettering face has neither character; each is measured and drawn exactly as the face
// that has it draws it, at the same size, inside a run of the face's own characters.
TEST(FontFallback, ACharacterTheFaceLacksComesFromAFaceThatHasIt) {
    auto lettering = Lettering(-100);
    auto test = TestFace(-100);
    ASSERT_TRUE(lettering && test);
    for (char32_t c : {kGaiji, kYoshi}) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        const std::u32string one(1, c);
        EXPECT_EQ(lettering->Advance(c), 100);
        EXPECT_TRUE(Equal(Draw(*lettering, one), Draw(*test, one)));
    }
    // In a run: the kana from the lettering face itself, the rest from the fallback.
    const std::u32string run = U"あ" + std::u32string(1, kYoshi) + U"い";
    const int kana = lettering->Advance(U'あ');
    EXPECT_EQ(lettering->MeasureRun(run), kana + 100 + lettering->Advance(U'い'));
    const Surface drawn = Draw(*lettering, run);
    Surface expected(400, 160, kWhite);
    const Region all(RECT{0, 0, expected.Width(), expected.Height()});
    lettering->DrawRun(expected, all, 10, 110, U"あ", kBlack);
    test->DrawRun(expected, all, 10 + kana, 110, std::u32string(1, kYoshi), kBlack);
    lettering->DrawRun(expected, all, 10 + kana + 100, 110, U"い", kBlack);
    EXPECT_TRUE(Equal(drawn, expected));
}

// A fallback glyph keeps to the clip like any other.
TEST(FontFallback, AFallbackGlyphKeepsToTheClip) {
    auto lettering = Lettering(-100);
    ASSERT_TRUE(lettering);
    Surface s(200, 160, kWhite);
    lettering->DrawRun(s, Region(RECT{0, 0, 60, 160}), 10, 110, std::u32string(1, kGaiji), kBlack);
    EXPECT_EQ(InkCount(s), 40 * 80);  // columns 20..59
}

// Characters the face has are its own, and a character no face has is the face's own
// missing-glyph box, as before.
TEST(FontFallback, OwnCharactersAndCharactersNobodyHasStayWithTheFace) {
    auto lettering = Lettering(-40);
    auto ipa = Open(U"IPAPGothic", -40);
    ASSERT_TRUE(lettering && ipa);
    for (char32_t c : {U'あ', U'漢', U'A', kNobodyHasIt}) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        const std::u32string one(1, c);
        EXPECT_EQ(lettering->Advance(c), ipa->Advance(c));
        EXPECT_TRUE(Equal(Draw(*lettering, one), Draw(*ipa, one)));
    }
}

// A symbol of code page 932 that the Japanese face lacks ("∑", NEC's row 13) is drawn by an
// installed face that has it, not as the missing-glyph box.
TEST(FontFallback, ASymbolOfTheCodePageComesFromAnInstalledFace) {
    const auto candidates = fonts::FallbackCandidates("ＭＳ Ｐゴシック", U'∑', 4);
    ASSERT_FALSE(candidates.empty()) << "no installed face has U+2211";
    auto lettering = Lettering(-40);
    ASSERT_TRUE(lettering);
    const Surface sum = Draw(*lettering, U"∑");
    EXPECT_GT(InkCount(sum), 0);
    EXPECT_FALSE(Equal(sum, Draw(*lettering, std::u32string(1, kNobodyHasIt))));
    for (const auto& face : candidates) EXPECT_EQ(face.path.find("ipag"), std::string::npos) << face.path;
}
