// The review figures of the art: how they are measured (WCAG contrast of
// the DAC colours as the window shows them, only the pixels a text really
// drew), and the targets the art sources of data/ must meet, each a
// property a player sees at a glance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/art_of_data.h"
#include "tests/support/case_name.h"
#include "tools/assets/art_previews.h"
#include "tools/assets/art_review.h"

namespace {

PaletteBlock grey_palette()
{
    PaletteBlock p{};
    for (int i = 0; i < 64; ++i)
        p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = static_cast<uint8_t>(i);
    return p;
}

TEST(ArtReviewMeasure, ContrastFollowsTheWcagFormulaOnTheWidenedDacColours)
{
    const PaletteBlock p = grey_palette();
    EXPECT_DOUBLE_EQ(wcag_luminance(p, 0), 0.0);
    EXPECT_NEAR(wcag_luminance(p, 63), 1.0, 1e-12);  // 63 widens to 255
    EXPECT_NEAR(contrast_ratio(wcag_luminance(p, 63), wcag_luminance(p, 0)), 21.0, 1e-9);
    EXPECT_DOUBLE_EQ(contrast_ratio(0.3, 0.3), 1.0);
    EXPECT_DOUBLE_EQ(contrast_ratio(0.2, 0.7), contrast_ratio(0.7, 0.2));
    // Grey 32 widens to 130, relative luminance 0.2232.
    EXPECT_NEAR(wcag_luminance(p, 32), 0.2232, 5e-4);
}

// A parchment screen of one grey with one light letter pixel and one edge
// pixel drawn on it: the figure compares the fill with the ground beneath
// it, not with pixels the text left alone.
TEST(ArtReviewMeasure, LetterFillIsMeasuredOnlyWhereTheTextDrew)
{
    ArtSources s;
    s.palette = grey_palette();
    for (int i : {82, 83, 84, 85, 86, 87})  // the fill greys
        s.palette[3 * i] = s.palette[3 * i + 1] = s.palette[3 * i + 2] = 63;
    for (int i : {80, 81})  // the edge
        s.palette[3 * i] = s.palette[3 * i + 1] = s.palette[3 * i + 2] = 0;
    ScreenPreview scroll{"out_of_time", std::vector<uint8_t>(64000, 32), {}};
    scroll.shown = scroll.ground;
    scroll.shown[1000] = 85;
    scroll.shown[1001] = 80;
    scroll.shown[2000] = 87;
    scroll.ground[2000] = 87;  // a fill grey the picture itself holds: not text
    scroll.shown[3000] = 10;   // something else drawn: not text either
    const std::vector<ArtFigure> f = review_art(s, {scroll});
    EXPECT_NEAR(figure(f, "parchment.out_of_time.fill"), 1.05 / (wcag_luminance(s.palette, 32) + 0.05), 1e-9);
    EXPECT_NEAR(figure(f, "parchment.out_of_time.edge"), (wcag_luminance(s.palette, 32) + 0.05) / 0.05, 1e-9);
    EXPECT_TRUE(std::isnan(figure(f, "text.navy")));  // no instructions screen given
}

// ---- the targets of the art in data/ ----------------------------------------

class ArtTargets : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const ArtOfData art;
        ASSERT_EQ(art.error, "");
        figures = new std::vector<ArtFigure>(review_art(art.sources, art.screens));
    }
    static void TearDownTestSuite()
    {
        delete figures;
        figures = nullptr;
    }
    static std::vector<ArtFigure>* figures;
};

std::vector<ArtFigure>* ArtTargets::figures = nullptr;

struct Target {
    const char* key;
    double at_least;
    const char* why;
};
void PrintTo(const Target& t, std::ostream* os) { *os << t.key << " at least " << t.at_least; }

const Target TARGETS[] = {
    {"parchment.out_of_time.fill", 3.0, "the letters read on the out-of-time parchment by their fill"},
    {"parchment.stage_completed.fill", 3.0, "the letters read on the stage-completed parchment"},
    {"parchment.password.fill", 3.0, "the letters read on the password parchment"},
    {"text.navy", 4.5, "the same font reads on the instructions' navy"},
    {"text.slate", 4.5, "the same font reads on the highscores' slate"},
    {"text.play_bar", 4.5, "the play font reads on the play screen's bars"},
    {"layer.step.top", 15.0, "the middle layer's body is a step darker than the top's"},
    {"layer.step.middle", 15.0, "the bottom layer's body is a step darker than the middle's"},
    {"mark.top", 3.0, "the mark stands out on the top layer's body"},
    {"mark.middle", 3.0, "the mark stands out on the middle layer's body"},
    {"mark.bottom", 3.0, "the mark stands out on the bottom layer's body"},
    {"mark.faces", 3.0, "the mark stands out on every face, in every layer's tint"},
    {"menu.colour0", 40.0, "Training Mode's flash of colour 0 lights up much of the menu"},
};

class ArtTarget : public ArtTargets, public testing::WithParamInterface<Target> {};

TEST_P(ArtTarget, IsMet)
{
    ASSERT_NE(figures, nullptr);
    const double value = figure(*figures, GetParam().key);
    ASSERT_FALSE(std::isnan(value)) << GetParam().key << " is not measured";
    EXPECT_GE(value, GetParam().at_least) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(DataArt, ArtTarget, testing::ValuesIn(TARGETS),
                         [](const auto& info) { return case_name(info.param.key); });

// Every figure that the gallery prints with a target is one of the table's.
TEST_F(ArtTargets, EveryPrintedTargetIsHeldByTheTable)
{
    ASSERT_NE(figures, nullptr);
    for (const ArtFigure& f : *figures) {
        if (f.target <= 0)
            continue;
        bool held = false;
        for (const Target& t : TARGETS)
            held |= f.key == t.key && t.at_least == f.target;
        EXPECT_TRUE(held) << f.key;
    }
}

}  // namespace
