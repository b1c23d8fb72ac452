// The figures every mesh the job makes is checked on: a square, a disc of arcs, an
// L-shape, a square with a square hole, a square with an inner border and fixed points,
// and a rectangle of two regions with different labels. Each has its outlines (O) as the
// editor builds them, regions and labels set.
#pragma once

#include <string>
#include <vector>

#include "common/document.h"

namespace quav::testing {

struct NamedFigure {
    std::string name;
    Document doc;
};

std::vector<NamedFigure> jobFigures();

// The unit square of four straight sides with `division` parts each, its outline labelled
// "area" with region 0; the corner points and the sides have region 1.
Document unitSquare(int division);

// Sets the region and label of the innermost outline around (x, y).
void labelOutlineAt(Document& doc, double x, double y, int region, const std::string& label);

}  // namespace quav::testing
