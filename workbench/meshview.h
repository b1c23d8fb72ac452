// The two views of the MESH page's canvas, the figure and the mesh, and the update step
// that keeps the page's side panels in line with the document.
//
// The grid/segment switch (switchMeshView) shows the mesh when it goes down; while no mesh
// exists it builds one first: the figure is checked (CheckPath: faults are left selected
// and the switch comes up again; a figure outside the range that meshes is also named in
// a message box with the mesher's caption, in the words qvs2dat gives for it), then a
// problem with both space coordinates is meshed by the mesh job, which the window runs
// under its "Generate mesh" dialog (MeshJobRunner), and any other problem gets its line
// grid at once (more than 5 grid points, the 3 placeholders included, or the switch comes
// up again). A mesh made marks the document changed (change level at least 1) and ends
// the figure's redo history. A cancelled or failed job leaves no mesh and the figure as it
// was. With a mesh the switch only changes the view.
//
// The update step (updateDomainView) runs after every edit, load and view change, never
// as a side effect of painting: in the figure view it rebuilds the selection lists from
// the flags and gives the property grid's rows, with status panel 2 blank; in the mesh
// view the grid is empty and disabled, status panel 2 shows the mesh counts, and the
// figure's selection lists are empty (nothing of the figure can be picked, deleted or
// moved in a view that does not show it).
#pragma once

#include "common/document.h"
#include "mesh/context.h"
#include "mesh/phase.h"
#include "workbench/propertygrid.h"
#include "workbench/windowstate.h"

#include <string>
#include <vector>

namespace quav {

// Runs the mesh job on a figure that passed CheckPath (`mc` holds what CheckPath left for
// the mesher) and returns its outcome once the job has ended and its end has been
// handled (TDelaunayMesh::DelaunayMeshDone).
class MeshJobRunner {
public:
    virtual ~MeshJobRunner() = default;
    virtual MeshOutcome runMeshJob(Document& doc, MeshContext& mc) = 0;
};

// The switch went `down` (true) or up. Sets state.meshView to the view shown afterwards
// and returns it.
bool switchMeshView(Document& doc, WindowState& state, bool down, MeshJobRunner& runner);

// What the MESH page's side panels show after the update step.
struct DomainPanels {
    std::vector<PropertyRow> rows;
    bool gridEnabled = true;
    std::string meshCounts;  // status panel 2
};

DomainPanels updateDomainView(Document& doc, const WindowState& state);

}  // namespace quav
