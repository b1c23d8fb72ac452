/*
 * Builds the fixed set of test figures the mesh job is checked on, each as a Document made with
 * FigureBuilder. Every figure has its outlines rebuilt by buildOutlines before labelOutlineAt is
 * called, because labelling reads doc.O and picks the innermost outline around a probe point.
 * jobFigures assembles the named list; unitSquare and loop are shared shapes.
 */
#include "job_figures.h"

#include <cmath>
#include <stdexcept>

#include "figures.h"
#include "geometry/outlines.h"

namespace quav::testing {

void labelOutlineAt(Document& doc, double x, double y, int region, const std::string& label)
{
    // A negative result means no outline encloses (x, y); it is turned into an exception so a
    // misplaced probe point fails loudly instead of labelling nothing.
    const int o = innermostOutline(doc, x, y);
    if (o < 0) throw std::logic_error("no outline there");
    doc.O[o].region = region;
    doc.O[o].label = label;
}

Document unitSquare(int division)
{
    FigureBuilder f;
    const int a = f.point(0, 0, 1), b = f.point(1, 0, 1), c = f.point(1, 1, 1), d = f.point(0, 1, 1);
    f.segment(a, b, division, 0, 0, 1, 1);
    f.segment(b, c, division, 0, 0, 1, 1);
    f.segment(c, d, division, 0, 0, 1, 1);
    f.segment(d, a, division, 0, 0, 1, 1);
    Document doc = f.finish();
    buildOutlines(doc);
    labelOutlineAt(doc, 0.5, 0.5, 0, "area");
    return doc;
}

namespace {

// Segment i joins point i to point (i + 1) mod n, so the last side closes the loop; this relies on
// the builder numbering these points 0, 1, … in call order.
Document loop(const std::vector<double>& x, const std::vector<double>& y, int division)
{
    FigureBuilder f;
    for (std::size_t i = 0; i < x.size(); ++i) f.point(x[i], y[i]);
    for (std::size_t i = 0; i < x.size(); ++i) f.segment(int(i), int((i + 1) % x.size()), division);
    Document doc = f.finish();
    buildOutlines(doc);
    return doc;
}

}  // namespace

std::vector<NamedFigure> jobFigures()
{
    std::vector<NamedFigure> out;
    out.push_back({"square", unitSquare(8)});
    {
        // Anticlockwise quarter arcs about the origin: centre to the left, radius < 0.
        FigureBuilder f;
        // The corners are (1, 0), (0, 1), (-1, 0), (0, -1), taken anticlockwise, so each segment
        // is a quarter arc.
        for (int i = 0; i < 4; ++i) f.point(std::cos(i * M_PI / 2), std::sin(i * M_PI / 2));
        for (int i = 0; i < 4; ++i) f.segment(i, (i + 1) % 4, 6, -1.0);
        Document doc = f.finish();
        buildOutlines(doc);
        labelOutlineAt(doc, 0.1, 0.1, 4, "disc");
        out.push_back({"disc of arcs", std::move(doc)});
    }
    {
        // Corners (0,0), (2,0), (2,1), (1,1), (1,2), (0,2): a 2-by-2 square with its upper-right
        // quarter removed.
        Document doc = loop({0, 2, 2, 1, 1, 0}, {0, 0, 1, 1, 2, 2}, 4);
        labelOutlineAt(doc, 0.5, 0.5, 0, "L");
        out.push_back({"L-shape", std::move(doc)});
    }
    {
        FigureBuilder f;
        const double outer[4][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}}, inner[4][2] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
        for (auto& p : outer) f.point(p[0], p[1]);
        for (auto& p : inner) f.point(p[0], p[1]);
        for (int i = 0; i < 4; ++i) f.segment(i, (i + 1) % 4, 6);
        for (int i = 0; i < 4; ++i) f.segment(4 + i, 4 + (i + 1) % 4, 3);
        Document doc = f.finish();
        buildOutlines(doc);
        // (0.5, 0.5) lies between the two squares, so the outer outline is labelled and the hole's
        // outline is left as it is.
        labelOutlineAt(doc, 0.5, 0.5, 0, "ring");
        out.push_back({"region with a hole", std::move(doc)});
    }
    {
        FigureBuilder f;
        const int a = f.point(0, 0), b = f.point(2, 0), c = f.point(2, 2), d = f.point(0, 2);
        f.segment(a, b, 6);
        f.segment(b, c, 6);
        f.segment(c, d, 6);
        f.segment(d, a, 6);
        // p, q and the two lone points carry their own regions (2 and 3); the open segment p-q is
        // an inner border, and points on no segment stay isolated fixed points.
        const int p = f.point(0.5, 0.5, 2), q = f.point(1.5, 0.8, 2);
        f.segment(p, q, 3, 0.0, 0.0, 0, 2);
        f.point(1.2, 1.5, 3);
        f.point(0.4, 1.4, 3);
        Document doc = f.finish();
        buildOutlines(doc);
        labelOutlineAt(doc, 1.9, 1.9, 0, "plate");
        out.push_back({"inner border and fixed points", std::move(doc)});
    }
    {
        FigureBuilder f;
        const int a = f.point(0, 0), b = f.point(1, 0), c = f.point(2, 0), d = f.point(2, 1), e = f.point(1, 1),
                  g = f.point(0, 1);
        f.segment(a, b, 4);
        f.segment(b, c, 4);
        f.segment(c, d, 4);
        f.segment(d, e, 4);
        f.segment(e, g, 4);
        f.segment(g, a, 4);
        f.segment(b, e, 4, 0.0, 0.0, 0);  // an inner border between the two regions
        Document doc = f.finish();
        buildOutlines(doc);
        // (0.5, 0.5) and (1.5, 0.5) lie on either side of the border x = 1, one in each region.
        labelOutlineAt(doc, 0.5, 0.5, 1, "left");
        labelOutlineAt(doc, 1.5, 0.5, 2, "right");
        out.push_back({"two regions", std::move(doc)});
    }
    return out;
}

}  // namespace quav::testing
