#include "workbench/meshview.h"

#include "common/messagesink.h"
#include "geometry/drawing.h"
#include "mesh/grid1d.h"
#include "mesh/meshrange.h"
#include "mesh/paths.h"

namespace quav {

namespace {

// Builds the mesh of the figure; true when the document holds one afterwards.
bool buildMesh(Document& doc, MeshJobRunner& runner)
{
    MeshContext mc;
    std::string fault;
    if (CheckPath(doc, mc, &fault) != 0) {
        // The figure's own faults are shown by what is selected; the range that meshes is
        // this program's own bound, which a selection cannot explain.
        if (isFigureRangeFault(fault)) messageSink().message(fault, kMeshCaption);
        return false;
    }
    if (doc.g.PARMX > 0 && doc.g.PARMY > 0) return runner.runMeshJob(doc, mc).status == MeshStatus::Done;
    GridFor1D(doc, mc);
    if (doc.GP.size() > 5) return true;
    doc.GP.clear();  // too short to be a grid; nothing of it may stay behind
    return false;
}

}  // namespace

bool switchMeshView(Document& doc, WindowState& state, bool down, MeshJobRunner& runner)
{
    BusyCursor busy;
    state.meshView = down;
    if (down && doc.mesh_phase < 2) {
        if (buildMesh(doc, runner)) {
            doc.mesh_phase = 2;
            markDataChanged(doc);
            doc.CanRedo = 0;
        } else {
            state.meshView = false;
        }
    }
    return state.meshView;
}

DomainPanels updateDomainView(Document& doc, const WindowState& state)
{
    DomainPanels panels;
    if (state.meshView) {
        doc.selP.clear();
        doc.selS.clear();
        doc.selO.clear();
        panels.gridEnabled = false;
        if (doc.mesh_phase >= 2) panels.meshCounts = meshCountText(doc);
        return panels;
    }
    rebuildSelectionLists(doc);
    panels.rows = propertyRows(doc);
    return panels;
}

}  // namespace quav
