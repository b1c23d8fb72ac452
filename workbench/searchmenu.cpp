// Search menu: Find on every page (on the MESH page it finds a region); the rest only on
// a script page, and the replacing items only on one that takes edits.
#include "workbench/menurules.h"

namespace quav {

MenuStates searchMenuStates(const MenuSnapshot& s)
{
    MenuStates m;
    m["FindSame1"].enabled = !s.meshing;
    m["Replace1"].enabled = !s.meshing && s.scriptEditable;
    m["ReplaceSame1"].enabled = !s.meshing && s.scriptEditable;
    return m;
}

}  // namespace quav
