// Run menu: Compile while the job file is missing or behind the document, Execute once it
// matches; a problem with a space coordinate needs its mesh for both.
#include "workbench/menurules.h"

namespace quav {

MenuStates runMenuStates(const MenuSnapshot& s)
{
    MenuStates m;
    const bool spatial = s.PARMX != 0 || s.PARMY != 0;
    const bool meshReady = !spatial || s.mesh_phase == 2;
    const bool needsCompile = s.changeLevel > 0 || !s.jobExists;
    m["SetInputdata1"].enabled = s.inputs > 0;
    m["Compile1"].enabled = needsCompile && meshReady;
    m["Execute1"].enabled = s.jobExists && s.changeLevel == 0 && meshReady;
    return m;
}

}  // namespace quav
