// Figures for the mesher's tests, built directly in a Document.
#pragma once

#include <array>
#include <random>
#include <string>

#include "common/document.h"
#include "tests/support/figure.h"

namespace quav::testing {

// Builds doc.O from the figure as the editor would have while the segments were drawn one
// by one (each through NewConnection, with the segment's region as the new outlines'
// region). Groups are rebuilt too; labels are left empty.
void buildOutlines(Document& doc);

// The closed polygon through the points (x[i], y[i]), one straight segment per side, the
// side from point i to point i + 1 divided into div[i] parts.
Document polygon(const std::vector<double>& x, const std::vector<double>& y, const std::vector<int>& div);

struct RandomFigureOptions {
    int maxCorners = 10;
    int maxDivision = 8;
    bool arcs = true;
    bool hole = true;
    bool innerBorder = true;
    bool fixedPoints = true;
};
// A star-shaped outline of straight and arc segments around the origin (radius 0.6 to 1),
// perhaps with a small hole, a short inner border and a few isolated inner points; no two
// segments cross.
Document randomFigure(std::mt19937& rng, const RandomFigureOptions& options = {});

// A mesh built by hand: grid points and triangles (GridEpsilon 1e-8), links found from
// shared edges, orientation flags from the geometry, no keys, nothing listed.
Document handMesh(const std::vector<std::pair<double, double>>& points,
                  const std::vector<std::array<int, 3>>& triangles);

}  // namespace quav::testing
