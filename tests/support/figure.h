// Figures built directly in a Document, bypassing the editor's checks: points, segments
// with their handles, and a builder that finishes a figure as the view fitting would.
#pragma once

#include <string>

#include "common/document.h"

namespace quav::testing {

// Appends a point with a group of its own, as the point dialog does; its index.
int addPoint(Document& doc, double x, double y, int region = 0);

// What a segment carries besides its end points (RSegment's fields of the same names).
struct SegmentShape {
    int division = 1;
    double radius = 0.0;
    double bias = 0.0;
    int type = 1;
    int region = 0;
    std::string tag = {};
};

// Appends the segment from point `a` to point `b`, sets its handle and lists it at both
// ends; its index. No checks, no groups, no outlines.
int addSegment(Document& doc, int a, int b, const SegmentShape& shape = {});
// The same for a segment given whole; its handle is set from its end points and radius.
int addSegment(Document& doc, RSegment s);

// What the copy tests and benchmarks repeat: a unit square with its outline (region 1), a
// segment from (0, 2) to (1, 2) and a lone point at (0.5, 3), each selected and listed in
// selO, selS and selP as a drawing lists them; 7 points, 5 segments, 1 outline, 3 groups.
// GridEpsilon as the view fitting sets it.
Document selectedSquareSegmentAndPoint();

// A figure drawn point by point and segment by segment in a fresh document whose
// problem has both space coordinates.
class FigureBuilder {
public:
    FigureBuilder();
    int point(double x, double y, int region = 0) { return addPoint(doc_, x, y, region); }
    // A segment from point a to point b; lists it at both points and sets its handle.
    int segment(int a, int b, int division = 1, double radius = 0.0, double bias = 0.0, int type = 1,
                int region = 0, const std::string& tag = {})
    {
        return addSegment(doc_, a, b, {division, radius, bias, type, region, tag});
    }
    // GridEpsilon = 1e-8 x the figure's larger extent, as the view fitting sets it.
    Document& finish();
    Document& doc() { return doc_; }

private:
    Document doc_;
};

}  // namespace quav::testing
