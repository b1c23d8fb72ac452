// The one open document of the interactive program: control settings, symbol lists,
// input data, graphs, the four script pages, the figure, the mesh and the compiled code.
//
// Every function of the document, equation, geometry and mesh layers takes the document
// it works on as its first parameter; nothing here is a global. Records hold their
// strings and lists by value, so copying a record (or the whole document) copies them.
// Indices between records are 0-based positions; -1 means "none" in every index field.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quav {

// ---------------------------------------------------------------------------
// Control settings

struct RControlData {
    int RESTART = 0;       // "restart" box; gReset leaves it alone
    int LMAX = 100;        // Newton iteration limit
    int IPRT = 2;          // solver output level
    int IPRN = 1;          // handed to the solver; no dialog edits it
    int MESHTYPE = 0;      // 0 automatic, 1 refinement type 1, 2 type 2, 3 none
    int METHOD = 1;        // 1 "FDM", 2 "FEM"
    double TSTART = 0.0;
    double TEND = 1000.0;
    double DELT = 1.0;
    double DELP = 1e-8;
    double OMEGA = 1.0;
    double ALPHA = 1.0;
    double EPS = 1e-6;
    double EPSDIF = 0.01;
    double TGRID_A = -1.0;         // output-time interval; <= 0 means none
    std::vector<double> TGRID_B;   // output times given one by one (count = size)
    int MISES = 1;
    int AUTODELT = 10;
    int PARMT = 0;                 // 1 = the problem uses the time coordinate
    int PARMX = 0;                 // 1 = ... the x coordinate
    int PARMY = 0;                 // 1 = ... the y coordinate
    int changeLevel = 0;           // 0 compiled, 1 data changed, 2 equations or symbols changed
    int IFIL = 1;                  // output interval
    int asciiOutput = 1;           // always 1: the solver also writes its plain-text results
    bool changed = false;          // unsaved changes
    bool named = false;            // the document has a file of its own
    bool autoStep = false;         // automatic time step ("$AUTODELT" present)
    std::string dir;               // folder of the document and its work files; ends with "/"
    std::string name;              // file name without folder; "$" for a blank document

    // PARMT + 2*PARMX + 4*PARMY: the problem's layout code.
    int layoutCode() const { return (PARMT ? 1 : 0) + (PARMX ? 2 : 0) + (PARMY ? 4 : 0); }
};

// ---------------------------------------------------------------------------
// Input data sets

struct InputData {
    int inputs = 0;                            // number of inputs (length of vnam[2])
    int selectedSet = 0;                       // data set in use, 0-based
    std::vector<std::vector<double>> rows;     // one per data set, `inputs` values each
    std::vector<std::string> header;           // one name per data set, same length as rows
    std::vector<double> constants;             // the compiler's constant table (not in the file)
};

// ---------------------------------------------------------------------------
// Graph definitions: carried from file to file, never interpreted.

struct RAxisAttr {
    std::string label;
    int number = 0;
    int gridLine = 0;
    int minorTick = 0;
    int outsideTick = 0;
    int logScale = 0;
    int fixedScale = 0;
    double minimum = 0.0;
    double interval = 0.0;
    double minorInterval = 0.0;
    int majorTicks = 0;
    int exponent = 0;

    // 10000*log + 1000*outside + 100*minor + 10*grid + fixed, each flag counting as 1.
    int scaleCode() const;
};

// Sets the five flags of `axis` from a packed scale code.
void DecodeScale(RAxisAttr* axis, int v);

struct RVaxisData {
    std::string name;
    double real1 = 0.0;
    double real2 = 0.0;
    int int1 = 0;
    int int2 = 0;
    double real3 = 0.0;
    double real4 = 0.0;
    std::vector<double> values;  // count = size
};

struct RGraphAttr {
    std::string name;
    int number = 0;
    RAxisAttr axis;
    double real1 = 0.0;
    double real2 = 0.0;
    std::string text;
    std::vector<RAxisAttr> axes;
    std::vector<RVaxisData> data;
};

// ---------------------------------------------------------------------------
// Figure records

struct RPoint {
    double x = 0.0;
    double y = 0.0;
    std::vector<int> segs;   // segments ending here, in the order they were attached
    int region = 0;
    int group = 0;           // connected group, 0 .. nGroup-1
    int mark = 0;            // copy/move work field
    uint8_t selected = 0;
    uint8_t excluded = 0;    // hidden by the selection view
};

struct RSegment {
    double radius = 0.0;     // 0 straight; >0 centre right of start->end, clockwise; <0 left, anticlockwise
    int start = -1;
    int end = -1;
    int type = 1;            // 1 "Outline", 0 "InnerBorder"
    int division = 1;        // sub-edges in the mesh, >= 1
    int region = 0;
    int mark = 0;
    double hx = 0.0;         // handle: midpoint of the arc or of the chord
    double hy = 0.0;
    double bias = 0.0;       // grading of the division points, -1 < bias < 1
    uint8_t selected = 0;
    uint8_t excluded = 0;
    std::string tag;         // boundary integration table name
};

struct ROutline {
    double x = 0.0;          // label position
    double y = 0.0;
    double area = 0.0;       // signed: positive for a clockwise loop
    int region = 0;
    uint8_t selected = 0;
    uint8_t excluded = 0;
    std::vector<int> segs;   // loop in walking order
    std::string label;       // area integration table name
};

struct RPath {
    int unused = 0;
    std::vector<int> segs;   // "Outline" segments of one closed boundary path in walking order
};

// ---------------------------------------------------------------------------
// Mesh records

struct RGridPoint {
    double x = 0.0;
    double y = 0.0;
    double nx = 0.0;         // outward unit normal of a boundary point, else 0
    double ny = 0.0;
    int attribute = 0;       // region number
    int source = -1;         // index in P of the domain point under it, -1 for a generated point
    int kind = 0;            // 0 enclosing/placeholder, 1 interior, 2 boundary, 3 fixed
    std::vector<int> nbrs;   // neighbouring grid points in walk order
    uint8_t selected = 0;
};

struct RCellTriangle {
    double key = 0.0;        // quality key of the worst edge; 1e35 when none qualifies
    int worstEdge = -1;      // 0..2, -1 when not in the ordered triangle list
    int v[3] = {-1, -1, -1};
    int orient = -1;         // 1 clockwise, -1 counter-clockwise
    int marker = 0;          // 0 split from the enclosing triangle, 9 made by recovery/removal
    int apex[3] = {-1, -1, -1};  // per edge k (opposite v[k]): apex of the triangle across
    int nbr[3] = {-1, -1, -1};   // per edge: triangle across
    int seg[3] = {-1, -1, -1};   // per edge: boundary segment it lies on, -1 inside
};

struct RIntegral {
    std::string name;
    std::vector<int> items;
};

// ---------------------------------------------------------------------------
// Compiler data shared with the job writer

struct VariableTable {
    std::string name;  // as first written
    int kind = 0;      // group the local lives in: 0 Assume, 1 Sub Variable, 2 Initial, 3 Equation
};

enum ScriptGroup : int { Assume = 0, SubVariable = 1, Initial = 2, Equation = 3 };

inline constexpr int kMaxScriptLineLength = 4096;

// The coincidence tolerance the window once kept after start-up until its first refit to
// a figure: a mesh made then was made with it, so a check of a stored mesh allows for it
// too. The window now fits the tolerance as soon as a document is loaded.
inline constexpr double kStartGridEpsilon = 1e-10;

// ---------------------------------------------------------------------------

struct Document {
    RControlData g;

    // Symbol lists: vnam[0] state variables, [1] sub variables, [2] inputs, [3] temporaries.
    std::array<std::vector<std::string>, 4> vnam;
    // Names of the time, x and y coordinates (the file's "$PARMT", "$PARMX", "$PARMY").
    std::array<std::string, 3> coordName{"t", "x", "y"};
    // nv[0] state variables, nv[1] sub variables, nv[2] temporaries (equal to the sizes of
    // vnam[0], vnam[1], vnam[3]); nv[3] entries of the symbol table vt after a compile.
    int nv[4] = {0, 0, 0, 0};
    InputData ncv;
    std::vector<RGraphAttr> ga;

    // The four script pages ASSUME, SUB VARIABLE, INITIAL, EQUATION, line by line.
    std::array<std::vector<std::string>, 4> pages;

    // Figure
    std::vector<RPoint> P;
    std::vector<RSegment> S;
    std::vector<ROutline> O;
    std::vector<RPath> path;
    int nGroup = 0;
    std::vector<int> selP, selS, selO, selG;   // rebuilt on each drawing
    double GridEpsilon = 1e-8;                 // coincidence tolerance of all geometric tests
    std::vector<int> RegSegR, RegSegL;         // loop search work lists
    double RegAreaR = 0.0, RegAreaL = 0.0;

    // Mesh
    std::vector<RGridPoint> GP;
    std::vector<RCellTriangle> CT;
    std::vector<RIntegral> Integ1;   // boundary integration tables
    std::vector<RIntegral> Integ2;   // area integration tables
    int mesh_phase = 1;              // 1 no valid mesh, 2 a mesh exists

    // Compiled code of the four groups and the locals' symbol table.
    std::array<std::vector<int8_t>, 4> equcode;
    std::vector<VariableTable> vt;

    // Figure redo availability; lives here because a reset of the document clears it.
    int CanRedo = 0;

    // Delete-at-exit flags of the work files ".Q$DAT", ".Q$SYM", ".Q$TXT", ".Q$GRA", ".Q$ERR".
    int wf[5] = {1, 1, 1, 1, 1};
};

// Turns `doc` into a blank document. Leaves RESTART, changeLevel, changed, named, dir,
// name, Integ1, Integ2, the constant table, the selection lists, the compiled code and
// the script pages as they are.
void gReset(Document& doc);

}  // namespace quav
