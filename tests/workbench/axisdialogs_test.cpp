// The graph axis and colour-scale dialogs: loading and storing the axis record, and the
// previews against the positions and labels worked out by hand.
#include "workbench/axisdialogs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quav {
namespace {

// Paint width handed to axisPreview; the tests expect a 14-pixel margin on each side, so the axis
// runs from x 14 to 486, a span of 472 pixels.
constexpr int kWidth = 500;   // the axis preview's paint box
// Paint height handed to colourScalePreview; the bands are expected from y 247 (10 above the
// bottom) up to y 10, a span of 237 pixels.
constexpr int kHeight = 257;  // the colour bar's

// Keeps the solid vertical lines whose second end lies at `tickEnd`, so one helper finds both
// kinds of tick by their length: with the axis at y 30, inside major ticks end at 24 and minor
// ones at 26, outside ones at 36 and 34. Dotted grid lines never count.
std::vector<PreviewLine> majorTicks(const AxisPreview& p, int tickEnd)
{
    std::vector<PreviewLine> out;
    for (const PreviewLine& l : p.lines)
        if (!l.dotted && l.x1 == l.x2 && l.y2 == tickEnd) out.push_back(l);
    return out;
}

// The strings alone, in drawing order, so a whole row of labels compares in one expectation.
std::vector<std::string> texts(const std::vector<PreviewText>& t)
{
    std::vector<std::string> out;
    for (const auto& e : t) out.push_back(e.text);
    return out;
}

// Numbers go out as text (2.5e-7 becomes "2.5E-7") and come back unchanged; a comma decimal in any
// numeric entry stops the store.
TEST(AxisDialog, FieldsRoundTripAndBadNumbersStopOk)
{
    RAxisAttr aa;
    aa.label = "Temperature";
    aa.number = 77;
    aa.gridLine = 1;
    aa.minorTick = 0;
    aa.outsideTick = 5;  // any non-zero value checks the box
    aa.logScale = 0;
    aa.fixedScale = 1;
    aa.minimum = -0.1;
    aa.interval = 2.5e-7;
    aa.minorInterval = 0.05;
    aa.majorTicks = 8;
    aa.exponent = -3;
    const AxisFields f = axisFieldsOf(aa);
    EXPECT_EQ(f.minimum, "-0.1");
    EXPECT_EQ(f.interval, "2.5E-7");
    EXPECT_EQ(f.majorTicks, "8");
    EXPECT_TRUE(f.outsideTick);

    RAxisAttr back;
    back.number = 77;
    ASSERT_TRUE(storeAxisFields(f, back));
    EXPECT_EQ(back.label, aa.label);
    // Stored as 1 although the record held 5: the dialog only knows checked or not.
    EXPECT_EQ(back.outsideTick, 1);
    EXPECT_EQ(back.minimum, aa.minimum);
    EXPECT_EQ(back.interval, aa.interval);
    EXPECT_EQ(back.exponent, -3);
    EXPECT_EQ(back.number, 77) << "the int after the label is not the dialog's";

    // Each numeric entry in turn gets a comma decimal; the failed store must leave the record as
    // it was, checked here by its minimum and label.
    for (std::string AxisFields::*field : {&AxisFields::minimum, &AxisFields::interval, &AxisFields::minorInterval,
                                           &AxisFields::majorTicks, &AxisFields::exponent}) {
        AxisFields bad = f;
        bad.*field = "1,5";
        RAxisAttr untouched = aa;
        EXPECT_FALSE(storeAxisFields(bad, untouched));
        EXPECT_EQ(untouched.minimum, aa.minimum);
        EXPECT_EQ(untouched.label, aa.label);
    }
}

// A default record gives the automatic scale 0 to 1 in steps of 0.2.
TEST(AxisPreview, AutomaticScaleHasSixTicksFromMarginToMargin)
{
    AxisFields f = axisFieldsOf(RAxisAttr{});
    f.minorTick = true;
    const AxisPreview p = axisPreview(f, kWidth);
    EXPECT_TRUE(p.okEnabled);
    // The first line drawn is always the axis itself, at y 30 from margin to margin.
    EXPECT_EQ(p.lines.front(), (PreviewLine{14, 30, 486, 30}));
    const auto ticks = majorTicks(p, 24);  // inside ticks point up
    ASSERT_EQ(ticks.size(), 6u);
    // x = 14 + k * 0.2 * 472, truncated.
    const int expected[] = {14, 108, 202, 297, 391, 486};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(ticks[size_t(k)].x1, expected[k]) << k;
    // One minor tick (m = trunc(0.2 / 0.1 + 0.5) = 2) between neighbours, 4 pixels long.
    const auto minor = majorTicks(p, 26);
    // Five minor ticks, one in each gap between the six major ones.
    ASSERT_EQ(minor.size(), 5u);
    // Half an interval in: 14 + trunc(0.1 * 472) = 14 + 47 = 61.
    EXPECT_EQ(minor[0].x1, 14 + int(0.1 * 472));
    // The trailing empty string is the slot of the axis label, empty in a default record; no
    // exponent text appears.
    EXPECT_EQ(texts(p.texts), (std::vector<std::string>{"0", "0.2", "0.4", "0.6", "0.8", "1", ""}));
    // In automatic scale the minimum and minor interval entries are off, while Fixed scale can
    // still be checked.
    EXPECT_FALSE(p.minimumEnabled);
    EXPECT_FALSE(p.minorIntervalEnabled);
    EXPECT_TRUE(p.fixedScaleEnabled);
}

// Log scale spans four decades, 1 to 10000, over the 472 pixels.
TEST(AxisPreview, LogScaleShowsDecadesWithEightMinorTicksEach)
{
    AxisFields f = axisFieldsOf(RAxisAttr{});
    f.logScale = true;
    f.fixedScale = true;
    f.minorTick = true;
    f.outsideTick = true;
    f.gridLine = true;
    const AxisPreview p = axisPreview(f, kWidth);
    EXPECT_FALSE(p.fixedScale) << "log scale clears Fixed scale";
    EXPECT_FALSE(p.fixedScaleEnabled);
    EXPECT_FALSE(p.minimumEnabled);
    EXPECT_EQ(texts(p.texts), (std::vector<std::string>{"1", "10", "100", "1000", "10000", ""}));
    EXPECT_EQ(majorTicks(p, 36).size(), 5u);  // outside ticks point down
    int dotted = 0;
    for (const auto& l : p.lines) dotted += l.dotted;
    // One dotted grid line per major tick, five in all.
    EXPECT_EQ(dotted, 5);
    const auto minor = majorTicks(p, 34);
    // Four decades with eight minor ticks each, at 2 through 9 times the decade.
    ASSERT_EQ(minor.size(), 32u);
    // Per unit 472 / 4 = 118 pixels; the minor ticks of the first decade at log10(2..9).
    for (int d = 2; d <= 9; ++d) EXPECT_EQ(minor[size_t(d - 2)].x1, int(14 + std::log10(double(d)) * 118)) << d;
}

// From -1 in steps of 0.5 over 4 intervals the labels run -1 to 1.
TEST(AxisPreview, FixedScaleTakesTheEntries)
{
    AxisFields f = axisFieldsOf(RAxisAttr{});
    f.fixedScale = true;
    f.minimum = "-1";
    f.interval = "0.5";
    f.minorInterval = "0.25";
    f.majorTicks = "4";
    f.exponent = "3";
    f.label = "Depth";
    AxisPreview p = axisPreview(f, kWidth);
    EXPECT_TRUE(p.minimumEnabled);
    EXPECT_FALSE(p.minorIntervalEnabled) << "only with Minor tick";
    EXPECT_EQ(texts(p.texts), (std::vector<std::string>{"-1", "-0.5", "0", "0.5", "1", "x10", "3", "Depth"}));
    // With a 500-pixel box "x10" sits at 466 and the exponent at 486, the axis end.
    EXPECT_EQ(p.texts[5].x, kWidth - 34);
    EXPECT_EQ(p.texts[6].x, kWidth - 14);

    // An exponent of 1 drops the exponent text, leaving seven texts.
    f.exponent = "1";
    p = axisPreview(f, kWidth);
    EXPECT_EQ(texts(p.texts).back(), "Depth");
    EXPECT_EQ(texts(p.texts)[5], "x10") << "exponent 1 writes x10 alone";
    EXPECT_EQ(p.texts.size(), 7u);

    // `ok` is whether OK stays enabled, `ticks` how many inside major ticks are drawn.
    struct Case {
        const char* name;
        std::string AxisFields::*field;
        const char* text;
        bool ok;
        size_t ticks;
    };
    // Entries that do not parse disable OK; numbers that parse but give no usable scale keep OK
    // and draw no ticks, except a zero minor interval, which still leaves the five major ticks.
    const Case cases[] = {
        {"bad minimum", &AxisFields::minimum, "x", false, 0},
        {"bad exponent", &AxisFields::exponent, "1.5", false, 0},
        {"negative tick count", &AxisFields::majorTicks, "-2", true, 0},
        {"zero interval", &AxisFields::interval, "0", true, 0},
        {"zero minor interval", &AxisFields::minorInterval, "0", true, 5},
        {"more ticks than pixels", &AxisFields::majorTicks, "100000", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AxisFields g = f;
        g.minorTick = true;
        g.*c.field = c.text;
        const AxisPreview q = axisPreview(g, kWidth);
        EXPECT_EQ(q.okEnabled, c.ok);
        EXPECT_EQ(majorTicks(q, 24).size(), c.ticks);
        EXPECT_EQ(q.lines.front(), (PreviewLine{14, 30, 486, 30})) << "the axis line is drawn first";
    }
}

// A default record gives the labels 0 to 1 in steps of 0.2 and one band more than labels.
TEST(ColourScale, DefaultsGiveSevenBandsFromBlueToRed)
{
    const ColourScalePreview p = colourScalePreview(axisFieldsOf(RAxisAttr{}), kHeight);
    EXPECT_TRUE(p.okEnabled);
    EXPECT_FALSE(p.valuesEnabled);
    ASSERT_EQ(p.bands.size(), 7u);
    // step = 237 / 7; band i from y = 247 - (i+1) step to 247 - i step, truncated.
    EXPECT_EQ(p.bands[0].bottom, 247);
    EXPECT_EQ(p.bands[0].top, int(247 - 237.0 / 7));
    // The top band ends exactly at y 10.
    EXPECT_EQ(p.bands[6].top, 10);
    EXPECT_EQ((std::array{p.bands[0].red, p.bands[0].green, p.bands[0].blue}), (std::array{0, 0, 255}));
    EXPECT_EQ((std::array{p.bands[3].red, p.bands[3].green, p.bands[3].blue}), (std::array{0, 255, 0}));
    EXPECT_EQ((std::array{p.bands[6].red, p.bands[6].green, p.bands[6].blue}), (std::array{255, 0, 0}));
    // t = 1/6: blue full, green 2 - 4 * (1/2 - 1/6) = 2/3.
    EXPECT_NEAR(p.bands[1].green, 170, 1);
    // Each label is written with a sign column, five decimals and a two-digit exponent.
    EXPECT_EQ(texts(p.texts), (std::vector<std::string>{" 0.00000E+00", " 2.00000E-01", " 4.00000E-01",
                                                        " 6.00000E-01", " 8.00000E-01", " 1.00000E+00"}));
    // Label i stands at the top of band i, so the topmost band carries no label.
    for (size_t i = 0; i < p.texts.size(); ++i) EXPECT_EQ(p.texts[i].y, p.bands[i].top) << i;
}

// Here gridLine stands for the Grayscale box.
TEST(ColourScale, GrayscaleLogAndFixedEntries)
{
    AxisFields f = axisFieldsOf(RAxisAttr{});
    f.gridLine = true;  // "Grayscale"
    f.logScale = true;
    f.fixedScale = true;
    ColourScalePreview p = colourScalePreview(f, kHeight);
    // As on the axis, log scale clears Fixed scale.
    EXPECT_FALSE(p.fixedScale);
    EXPECT_FALSE(p.valuesEnabled);
    // Five log labels, 1 to 10000, and so six bands.
    ASSERT_EQ(p.bands.size(), 6u);
    // Only one channel is checked at each end of the grey scale.
    EXPECT_EQ(p.bands[5].red, 255);
    EXPECT_EQ(p.bands[0].green, 0);
    EXPECT_EQ(texts(p.texts).back(), " 1.00000E+04");

    // Fixed entries 10 plus 2 steps of 5 give three labels and four bands; the value entries are
    // now on.
    f.logScale = false;
    f.minimum = "10";
    f.interval = "5";
    f.majorTicks = "2";
    p = colourScalePreview(f, kHeight);
    EXPECT_TRUE(p.valuesEnabled);
    EXPECT_EQ(p.bands.size(), 4u);
    EXPECT_EQ(texts(p.texts), (std::vector<std::string>{" 1.00000E+01", " 1.50000E+01", " 2.00000E+01"}));

    // A zero or negative interval, a negative count or a minimum that is no number all disable OK
    // and leave nothing to draw.
    for (const auto& [field, text] : std::vector<std::pair<std::string AxisFields::*, const char*>>{
             {&AxisFields::interval, "0"}, {&AxisFields::interval, "-1"}, {&AxisFields::majorTicks, "-1"},
             {&AxisFields::minimum, "ten"}}) {
        SCOPED_TRACE(text);
        AxisFields g = f;
        g.*field = text;
        p = colourScalePreview(g, kHeight);
        EXPECT_FALSE(p.okEnabled);
        EXPECT_TRUE(p.bands.empty());
        EXPECT_TRUE(p.texts.empty());
    }

    // The colour dialog stores Grayscale, count and minimum; the label and Minor tick belong to
    // the record and stay as they were.
    RAxisAttr aa;
    aa.label = "kept";
    aa.minorTick = 1;
    ASSERT_TRUE(storeColourScaleFields(f, aa));
    EXPECT_EQ(aa.gridLine, 1);
    EXPECT_EQ(aa.majorTicks, 2);
    EXPECT_EQ(aa.minimum, 10.0);
    EXPECT_EQ(aa.label, "kept");
    EXPECT_EQ(aa.minorTick, 1);
}

}  // namespace
}  // namespace quav
