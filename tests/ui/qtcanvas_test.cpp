// The painter's Canvas: its short cuts (pixels set directly, circles copied from sprites,
// huge arcs as polylines) draw what the painter itself draws.
#include "tests/ui/uitestkit.h"
#include "ui/qtcanvas.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace quav::testing {
namespace {

QImage blank(int w = 120, int h = 90)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Draws with the canvas on a fresh image, directly or (`viaPainter`) with a clip that
// covers the whole image, which makes every call go through the painter.
QImage drawn(const std::function<void(Canvas&)>& draw, bool viaPainter)
{
    QImage image = blank();
    QPainter p(&image);
    if (viaPainter) p.setClipRect(image.rect().adjusted(-10, -10, 10, 10));
    {
        ui::QtCanvas canvas(p, image.rect());
        draw(canvas);
    }
    p.end();
    return image;
}

int differingPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

TEST(QtCanvas, SmallCirclesAndDiscsFromSpritesAreThePaintersOwnPixels)
{
    ensureApplication();
    const auto draw = [](Canvas& c) {
        for (int i = 0; i < 3; ++i) {  // the same sprite three times, in two colours
            c.setPen(i == 1 ? kRed : kBlack, 1);
            c.setSolidBrush(i == 1 ? kRed : kBlack);
            c.pie(10 + 20 * i, 10, 16 + 20 * i, 16, 16 + 20 * i, 13, 16 + 20 * i, 13);  // a point
        }
        c.setPen(kBlack, 1);
        c.setClearBrush();
        c.arc(30, 40, 36, 46, 36, 43, 36, 43);  // a handle's two circles
        c.arc(36, 40, 42, 46, 42, 43, 42, 43);
        c.setSolidBrush(kBlack);
        c.pie(60, 60, 64, 64, 64, 62, 64, 62);  // a division mark
    };
    const QImage direct = drawn(draw, false), painter = drawn(draw, true);
    EXPECT_EQ(differingPixels(direct, painter), 0);
    EXPECT_EQ(direct.pixelColor(13, 13), QColor(0, 0, 0));
    EXPECT_EQ(direct.pixelColor(33, 13), QColor(255, 0, 0));
}

TEST(QtCanvas, LinesSetDirectlyFollowTheLineAndLeaveOutTheirEndPixel)
{
    ensureApplication();
    const QImage direct = drawn(
        [](Canvas& c) {
            c.setPen(kFuchsia, 1);
            c.moveTo(5, 5);
            c.lineTo(95, 35);   // shallow
            c.lineTo(100, 85);  // steep
            c.moveTo(50, 50);
            c.lineTo(50, 50);   // nothing
        },
        false);
    const QRgb fuchsia = qRgb(255, 0, 255);
    EXPECT_EQ(direct.pixel(5, 5), fuchsia);
    EXPECT_EQ(direct.pixel(95, 35), fuchsia) << "the start of the second line";
    EXPECT_NE(direct.pixel(100, 85), fuchsia) << "the last end pixel is left out";
    EXPECT_NE(direct.pixel(50, 50), fuchsia);
    int set = 0;
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x) {
            if (direct.pixel(x, y) != fuchsia) continue;
            ++set;
            // Every pixel lies within half a pixel of one of the two lines (distance along
            // the minor axis).
            const double onFirst = std::fabs(5 + (x - 5) * 30.0 / 90.0 - y);
            const double onSecond = std::fabs(95 + (y - 35) * 5.0 / 50.0 - x);
            EXPECT_TRUE((x <= 95 && onFirst <= 0.5) || (y >= 35 && onSecond <= 0.5)) << x << "," << y;
        }
    EXPECT_EQ(set, 90 + 50) << "one pixel per step along the major axis";

    const QImage painter = drawn(
        [](Canvas& c) {
            c.setPen(kFuchsia, 1);
            c.moveTo(5, 5);
            c.lineTo(95, 35);
            c.lineTo(100, 85);
        },
        true);
    // The painter's own line differs by rounding only: each pixel of either has a pixel of
    // the other beside it.
    const auto near = [fuchsia](const QImage& image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.valid(x + dx, y + dy) && image.pixel(x + dx, y + dy) == fuchsia) return true;
        return false;
    };
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x) {
            if (direct.pixel(x, y) == fuchsia) {
                EXPECT_TRUE(near(painter, x, y)) << x << "," << y;
            }
            if (painter.pixel(x, y) == fuchsia) {
                EXPECT_TRUE(near(direct, x, y)) << x << "," << y;
            }
        }
}

TEST(QtCanvas, FarAwayLinesAndHugeArcsAreDrawnOnlyWhereTheyShow)
{
    ensureApplication();
    const QImage image = drawn(
        [](Canvas& c) {
            c.setPen(kBlack, 1);
            c.moveTo(-(1 << 29), -(1 << 29));
            c.lineTo(-(1 << 29), 1 << 29);  // wholly beside the image
            c.moveTo(-(1 << 29), 45);
            c.lineTo(1 << 29, 45);           // across it
            c.setPen(kBlue, 1);
            // A circle of radius 10^6 pixels whose top passes through (60, 20): counter-
            // clockwise from a ray right of the top to one left of it.
            const int r = 1000000;
            c.arc(60 - r, 20, 60 + r, 20 + 2 * r, 60 + 1000, 20, 60 - 1000, 20);
        },
        false);
    for (int x = 0; x < image.width(); ++x) EXPECT_EQ(image.pixel(x, 45), qRgb(0, 0, 0)) << x;
    int blue = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) == qRgb(0, 0, 255)) {
                ++blue;
                EXPECT_NEAR(y, 20, 1) << x;
            }
    EXPECT_GE(blue, image.width() - 2);
}

}  // namespace
}  // namespace quav::testing
