/*
 * Converts between an axis record and the dialogs' text fields, and works out both previews as
 * plain geometry. The two store functions parse every number they need before writing anything, so
 * a failed OK leaves the record untouched. axisPreview and colourScalePreview read the same fields
 * while the user types and decide which controls are enabled. When log scale is on or fixed scale
 * is off, they draw a built-in sample scale. A number that does not parse disables OK and returns
 * whatever has been built so far. pixel() keeps every coordinate within int range, whatever the
 * entries.
 */
#include "workbench/axisdialogs.h"

#include "platform/numfmt.h"
#include "workbench/numtext.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quav {

namespace {

constexpr int kAxisY = 30;      // the axis line
constexpr int kMargin = 14;     // from both ends of the box
constexpr int kTickLength = 6;  // a major tick; a minor one is 0.7 of it
// Integer arithmetic: 6 * 7 / 10 gives 4 pixels.
constexpr int kMinorTickLength = kTickLength * 7 / 10;

// A pixel position from a real one, truncated, kept where an int can hold it.
int pixel(double v)
{
    // NaN has no order, so clamp would let it through, and casting NaN to int is undefined; it is
    // put far past the positive edge instead.
    if (std::isnan(v)) return 1 << 29;
    // ±2^29 lies far outside any paint box but well inside int, so the truncating cast cannot
    // overflow.
    return static_cast<int>(std::clamp(v, -double(1 << 29), double(1 << 29)));
}

std::optional<int> toInt(const std::string& text) { return platform::parseInt(text); }
std::optional<double> toDouble(const std::string& text)
{
    const auto v = platform::parseDouble(text);
    // A value that parses to infinity or NaN counts as not converting, which disables OK rather
    // than storing or drawing it.
    if (v && !std::isfinite(*v)) return std::nullopt;
    return v;
}

// These defaults are the sample scale shown when neither log nor fixed scale applies: 0 to 1 in
// five steps of 0.2, with minor steps of 0.1.
struct AxisScale {
    double minimum = 0.0;
    double maximum = 1.0;
    int ticks = 5;  // major steps
    double interval = 0.2;
    double minorInterval = 0.1;
    int exponent = 0;
};

// Maps 0..1 onto 0..255 and clamps anything outside; 0.5 gives floor(127.5) = 127.
int clampChannel(double v) { return static_cast<int>(std::floor(std::clamp(v, 0.0, 1.0) * 255.0)); }

}  // namespace

AxisFields axisFieldsOf(const RAxisAttr& aa)
{
    AxisFields f;
    f.label = aa.label;
    f.gridLine = aa.gridLine != 0;
    f.minorTick = aa.minorTick != 0;
    f.outsideTick = aa.outsideTick != 0;
    f.logScale = aa.logScale != 0;
    f.fixedScale = aa.fixedScale != 0;
    f.minimum = floatToStr(aa.minimum);
    f.interval = floatToStr(aa.interval);
    f.minorInterval = floatToStr(aa.minorInterval);
    f.majorTicks = std::to_string(aa.majorTicks);
    f.exponent = std::to_string(aa.exponent);
    return f;
}

bool storeAxisFields(const AxisFields& f, RAxisAttr& aa)
{
    const auto minimum = toDouble(f.minimum);
    const auto interval = toDouble(f.interval);
    const auto minorInterval = toDouble(f.minorInterval);
    const auto majorTicks = toInt(f.majorTicks);
    const auto exponent = toInt(f.exponent);
    // All five numbers convert before the first write, so a bad entry leaves every field of aa as
    // it was.
    if (!minimum || !interval || !minorInterval || !majorTicks || !exponent) return false;
    aa.label = f.label;
    aa.gridLine = f.gridLine ? 1 : 0;
    aa.minorTick = f.minorTick ? 1 : 0;
    aa.outsideTick = f.outsideTick ? 1 : 0;
    aa.logScale = f.logScale ? 1 : 0;
    aa.fixedScale = f.fixedScale ? 1 : 0;
    aa.minimum = *minimum;
    aa.interval = *interval;
    aa.minorInterval = *minorInterval;
    aa.majorTicks = *majorTicks;
    aa.exponent = *exponent;
    return true;
}

bool storeColourScaleFields(const AxisFields& f, RAxisAttr& aa)
{
    const auto minimum = toDouble(f.minimum);
    const auto interval = toDouble(f.interval);
    const auto colours = toInt(f.majorTicks);
    // Only the fields this dialog shows are written; label, minor tick, outside tick, minor
    // interval and exponent keep their stored values.
    if (!minimum || !interval || !colours) return false;
    aa.gridLine = f.gridLine ? 1 : 0;
    aa.logScale = f.logScale ? 1 : 0;
    aa.fixedScale = f.fixedScale ? 1 : 0;
    aa.minimum = *minimum;
    aa.interval = *interval;
    aa.majorTicks = *colours;
    return true;
}

AxisPreview axisPreview(const AxisFields& f, int width)
{
    AxisPreview p;
    // Log scale clears the fixed mark and disables the box, and with it every value entry.
    p.fixedScale = f.fixedScale && !f.logScale;
    p.fixedScaleEnabled = !f.logScale;
    const bool values = p.fixedScale;
    p.minimumEnabled = p.intervalEnabled = p.majorTicksEnabled = p.exponentEnabled = values;
    // The minor interval matters only while minor ticks are drawn.
    p.minorIntervalEnabled = values && f.minorTick;

    p.lines.push_back({kMargin, kAxisY, width - kMargin, kAxisY});

    AxisScale s;
    if (f.logScale) {
        // Log scale shows four decades, 10^0 to 10^4, one major step per decade.
        s = {0.0, 4.0, 4, 1.0, 0.1, 0};
    } else if (p.fixedScale) {
        const auto minimum = toDouble(f.minimum);
        const auto ticks = toInt(f.majorTicks);
        const auto interval = toDouble(f.interval);
        const auto minorInterval = toDouble(f.minorInterval);
        const auto exponent = toInt(f.exponent);
        if (!minimum || !ticks || !interval || !minorInterval || !exponent) {
            p.okEnabled = false;
            return p;
        }
        // The maximum is ticks × interval + minimum: a minimum of 0 with 5 ticks of 2 gives 0 to
        // 10.
        s = {*minimum, *ticks * *interval + *minimum, *ticks, *interval, *minorInterval, *exponent};
    }

    const double span = s.maximum - s.minimum;
    // Pixels per unit across the box without its margins. A zero span gives infinity or NaN here,
    // which ticksDrawable catches.
    const double perUnit = double(width - 2 * kMargin) / span;
    // A tick count larger than the box has pixels draws no ticks, so an absurd count never drives
    // the loop.
    const bool ticksDrawable = std::isfinite(perUnit) && span != 0.0 && s.ticks >= 0 && s.ticks <= width;
    // y grows downwards, so +1 draws outside ticks below the line and -1 draws them above it.
    const int side = f.outsideTick ? 1 : -1;
    // The count is rounded: 0.2 / 0.1 gives 2, which is one minor tick between two majors, since j
    // runs from 1 to minorCount - 1.
    const int minorCount = s.minorInterval > 0.0 ? pixel(s.interval / s.minorInterval + 0.5) : 0;
    for (int k = 0; ticksDrawable && k <= s.ticks; ++k) {
        const int x = pixel(kMargin + k * s.interval * perUnit);
        if (f.gridLine) p.lines.push_back({x, kAxisY, x, 0, true});
        p.lines.push_back({x, kAxisY, x, kAxisY + side * kTickLength});
        const double value = f.logScale ? std::pow(10.0, k * s.interval) : s.minimum + k * s.interval;
        p.texts.push_back({x, 38, PreviewText::Anchor::TopCentre, floatToStr(value)});
        // Minor ticks fill the step that ends at major k, so major 0 has none.
        if (k == 0 || !f.minorTick) continue;
        const auto minorTick = [&](double at) {
            const int mx = pixel(kMargin + at * perUnit);
            p.lines.push_back({mx, kAxisY, mx, kAxisY + side * kMinorTickLength});
        };
        if (f.logScale) {
            // Inside each decade, minor marks fall at log10 of 2 to 9.
            for (int d = 2; d <= 9; ++d) minorTick((k - 1) + std::log10(double(d)));
        } else if (minorCount <= width) {
            for (int j = 1; j < minorCount; ++j) minorTick((k - 1) * s.interval + j * s.minorInterval);
        }
    }

    // Exponent 1 shows only "x10"; any other exponent adds its digits, raised, to the right.
    if (s.exponent != 0) {
        p.texts.push_back({width - 34, 54, PreviewText::Anchor::TopLeft, "x10"});
        if (s.exponent != 1) p.texts.push_back({width - 14, 48, PreviewText::Anchor::TopLeft, std::to_string(s.exponent)});
    }
    p.texts.push_back({width / 2, 60, PreviewText::Anchor::TopCentre, f.label});
    return p;
}

ColourScalePreview colourScalePreview(const AxisFields& f, int height)
{
    ColourScalePreview p;
    p.fixedScale = f.fixedScale && !f.logScale;
    p.fixedScaleEnabled = !f.logScale;
    p.valuesEnabled = p.fixedScale;

    // The defaults are five colours from 0 in steps of 0.2; log scale uses four decades in steps
    // of 1.
    int n = 5;
    double minimum = 0.0;
    double interval = 0.2;
    if (f.logScale) {
        n = 4;
        interval = 1.0;
    } else if (p.fixedScale) {
        const auto m = toDouble(f.minimum);
        const auto c = toInt(f.majorTicks);
        const auto i = toDouble(f.interval);
        // A negative colour count or an interval that is not positive disables OK, just as an
        // unparsable entry does.
        if (!m || !c || !i || *c < 0 || !(*i > 0.0)) {
            p.okEnabled = false;
            return p;
        }
        n = *c;
        minimum = *m;
        interval = *i;
    }
    // Nothing is drawn here, but OK stays enabled, since the entries themselves are valid.
    if (n > height) return p;  // bands thinner than a pixel show nothing

    // n + 2 bands share the height less 10 pixels at each end: a height of 220 with n = 5 gives
    // 200 / 7, about 28.6 pixels per band.
    const double step = double(height - 20) / (n + 2);
    const auto edge = [&](int i) { return pixel(height - 10 - i * step); };
    // The n + 2 bands have n + 1 boundaries between them; the loop below labels each boundary with
    // a value, from the minimum upward.
    for (int i = 0; i <= n + 1; ++i) {
        const double t = double(i) / (n + 1);
        PreviewBand b{20, edge(i + 1), 80, edge(i)};
        if (f.gridLine) {
            b.red = b.green = b.blue = clampChannel(t);
        } else {
            // With Grayscale unchecked, t = 0 gives blue (0, 0, 255), t = 0.5 gives green (0, 255,
            // 0) and t = 1 gives red (255, 0, 0).
            b.red = clampChannel(4 * t - 2);
            b.green = clampChannel(2 - 4 * std::fabs(t - 0.5));
            b.blue = clampChannel(2 - 4 * t);
        }
        p.bands.push_back(b);
    }
    for (int i = 0; i <= n; ++i) {
        const double value = f.logScale ? std::pow(10.0, i * interval) : minimum + i * interval;
        // Each label is vertically centred on the top edge of band i, the boundary above it.
        p.texts.push_back({85, edge(i + 1), PreviewText::Anchor::MiddleLeft, platform::format("%12.5E", value)});
    }
    return p;
}

}  // namespace quav
