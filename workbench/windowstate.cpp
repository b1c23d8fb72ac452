#include "workbench/windowstate.h"

#include <algorithm>

namespace quav {

std::string windowTitle(const Document& doc) { return doc.g.named ? doc.g.name : "Untitled"; }

std::string changedPanelText(const Document& doc) { return doc.g.changed ? "Changed" : ""; }

void markEquationsChanged(Document& doc)
{
    doc.g.changed = true;
    doc.g.changeLevel = 2;
}

void markDataChanged(Document& doc)
{
    doc.g.changed = true;
    doc.g.changeLevel = std::max(doc.g.changeLevel, 1);
}

void resetAfterLoad(Document& doc, WindowState& state)
{
    doc.g.changed = false;
    doc.g.changeLevel = 2;
    state.undo.reset();
    state.figureUndo.reset();
    state.dragging = false;
    state.pagesReplaced = true;
    ++state.documentNumber;
    // The MESH page takes input by the new document's coordinates at once: New or a drop
    // while it shows would otherwise leave it open to drawing in a problem without space.
    state.meshPanelEnabled = doc.g.PARMX > 0 || doc.g.PARMY > 0;
    updateScaleData(doc, state.co1);
}

void switchPage(WindowState& state, const Document& doc, Page page)
{
    state.page = page;
    const int memo = page == Page::Mesh ? -1 : int(page);
    if (page == Page::Mesh) {
        state.meshPanelEnabled = doc.g.PARMX > 0 || doc.g.PARMY > 0;
        state.meshView = false;
    }
    if (memo != state.memo) state.undo.empty();
    state.memo = memo;
}

bool scriptPageEditable(const Document& doc, int page) { return page != int(Page::Equation) || doc.g.PARMT > 0; }

const char* pageCaption(Page page)
{
    static constexpr const char* captions[kPageCount] = {"ASSUME", "SUB VARIABLE", "INITIAL", "EQUATION", "MESH"};
    return captions[int(page)];
}

}  // namespace quav
