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
    ScreenPreview scroll{"out_of_time", std::vector<uint8_t>(64000, 32), {}, {}, {}};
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

// A stone set of one light grey face everywhere, the mark black: the
// figures count the 48 pixels that touch the mark's outline, one by one,
// and leave alone the pixels under the outline and in its middle.
TEST(ArtReviewMeasure, MarkIsMeasuredPixelByPixelOnTheRingsBesideItsOutline)
{
    struct Case {
        int x, y;
        double share, lowest;
    };
    const Case cases[] = {
        {3, 5, 100.0 * 47 / 48, 1.0},   // outside, the outline's top-left corner
        {11, 9, 100.0 * 47 / 48, 1.0},  // outside, on the right
        {7, 11, 100.0 * 47 / 48, 1.0},  // inside, the lower side
        {4, 6, 100.0, 0},               // under the outline itself
        {7, 9, 100.0, 0},               // the middle, away from the outline
    };
    for (const Case& c : cases) {
        ArtSources s;
        s.palette = grey_palette();
        for (int i : {72, 60})  // the mark and a dark ink
            s.palette[3 * i] = s.palette[3 * i + 1] = s.palette[3 * i + 2] = 0;
        s.stones.assign(46416, 63);
        s.stones[static_cast<size_t>(40 - 1) * 320 + c.y * 16 + c.x] = 60;  // code 40
        const std::vector<ArtFigure> f = review_art(s, {});
        EXPECT_NEAR(figure(f, "mark.faces.share"), c.share, 1e-9) << c.x << ", " << c.y;
        if (c.lowest > 0)
            EXPECT_NEAR(figure(f, "mark.faces.lowest"), c.lowest, 1e-9) << c.x << ", " << c.y;
        else
            EXPECT_GT(figure(f, "mark.faces.lowest"), 20.0) << c.x << ", " << c.y;
    }
}

// Greys look alike to every simulated vision (each matrix keeps white
// white), so grey ramps step alike; a red ramp darkens for protan vision.
TEST(ArtReviewMeasure, ColourVisionKeepsGreysAndDarkensRedForProtanVision)
{
    ArtSources s;
    s.palette = grey_palette();
    for (int k = 0; k < 24; ++k) {
        const uint8_t v = static_cast<uint8_t>(63 - k);
        s.palette[3 * (32 + k)] = s.palette[3 * (32 + k) + 1] = s.palette[3 * (32 + k) + 2] = v;
    }
    std::vector<ArtFigure> f = review_art(s, {});
    for (const char* vision : {"protan", "deutan", "tritan"})
        for (const char* step : {"top", "middle"})
            EXPECT_NEAR(figure(f, std::string("cvd.") + vision + ".layer.step." + step),
                        figure(f, std::string("layer.step.") + step), 0.5)
                << vision << " " << step;
    for (int k = 40; k < 48; ++k) {  // the middle ramp pure red
        s.palette[3 * k + 1] = s.palette[3 * k + 2] = 0;
    }
    f = review_art(s, {});
    EXPECT_GT(figure(f, "cvd.protan.layer.step.top"), figure(f, "layer.step.top") + 5);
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
void PrintTo(const Target& t, std::ostream* os)
{
    *os << t.key << " at least " << t.at_least;
}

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
    {"mark.faces.share", 90.0, "nearly every pixel beside the mark's outline stands 3 : 1 from it, on every face"},
    {"mark.faces.lowest", 1.5, "no pixel beside the mark's outline melts into it"},
    {"bonus.corners", 3.0, "the bonus stone's corner triangles read against the tile on every face and tint"},
    {"cvd.protan.mark.faces.share", 90.0, "the mark reads on every face for protan vision"},
    {"cvd.deutan.mark.faces.share", 90.0, "the mark reads on every face for deutan vision"},
    {"cvd.tritan.mark.faces.share", 90.0, "the mark reads on every face for tritan vision"},
    {"cvd.protan.layer.step.top", 15.0, "protan vision sees the middle layer a step darker"},
    {"cvd.protan.layer.step.middle", 15.0, "protan vision sees the bottom layer a step darker"},
    {"cvd.deutan.layer.step.top", 15.0, "deutan vision sees the middle layer a step darker"},
    {"cvd.deutan.layer.step.middle", 15.0, "deutan vision sees the bottom layer a step darker"},
    {"cvd.tritan.layer.step.top", 15.0, "tritan vision sees the middle layer a step darker"},
    {"cvd.tritan.layer.step.middle", 15.0, "tritan vision sees the bottom layer a step darker"},
    {"cvd.protan.mark.top", 3.0, "protan vision: the mark on the top layer's body"},
    {"cvd.protan.mark.middle", 3.0, "protan vision: the mark on the middle layer's body"},
    {"cvd.protan.mark.bottom", 3.0, "protan vision: the mark on the bottom layer's body"},
    {"cvd.deutan.mark.top", 3.0, "deutan vision: the mark on the top layer's body"},
    {"cvd.deutan.mark.middle", 3.0, "deutan vision: the mark on the middle layer's body"},
    {"cvd.deutan.mark.bottom", 3.0, "deutan vision: the mark on the bottom layer's body"},
    {"cvd.tritan.mark.top", 3.0, "tritan vision: the mark on the top layer's body"},
    {"cvd.tritan.mark.middle", 3.0, "tritan vision: the mark on the middle layer's body"},
    {"cvd.tritan.mark.bottom", 3.0, "tritan vision: the mark on the bottom layer's body"},
    {"parchment.out_of_time.fill_pixels", 95.0, "the out-of-time letters read pixel by pixel"},
    {"parchment.stage_completed.fill_pixels", 95.0, "the stage-completed letters read pixel by pixel"},
    {"parchment.password.fill_pixels", 95.0, "the password letters read pixel by pixel"},
    {"parchment.out_of_time.initials", 95.0, "the red initials stand out by luminance, not hue alone"},
    {"parchment.stage_completed.initials", 95.0, "the red initials stand out by luminance, not hue alone"},
    {"parchment.password.initials", 95.0, "the red initials stand out by luminance, not hue alone"},
    {"hint.pause", 95.0, "\"Press any key\" reads on the pause picture's marble"},
    {"hint.game_over", 95.0, "\"Press any key\" reads on the game-over picture's marble"},
    {"menu.colour0", 40.0, "Training Mode's flash of colour 0 lights up much of the menu"},
    {"menu.counter.m", 2.0, "both counters of the menu's m stay open"},
    {"menu.counter.n", 2.0, "the menu's n keeps its counter open"},
    {"menu.counter.a", 2.0, "the menu's a keeps its counter open"},
    {"menu.counter.e", 2.0, "the menu's e keeps its counter open"},
    {"menu.apart.Game", 1.0, "no two letters of \"Game\" touch"},
    {"menu.apart.beginners", 1.0, "no two letters of \"beginners\" touch"},
    {"menu.apart.Training", 1.0, "no two letters of \"Training\" touch"},
    {"menu.shadow", 2.0, "the menu lettering's shadow shows on the black panel"},
    {"pointer.head", 2.0, "the pointer's head is clearly wider than its shaft"},
    {"pointer.outline", 3.0, "the pointer's outline shows on the lightest stones"},
    {"pointer.fill", 3.0, "the pointer's arrow shows on the dark felt"},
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
