// File menu: Save only with changes, Import Mesh only for a problem with a space
// coordinate, Export only while the compiled code is current; the rest always.
#include "workbench/menurules.h"

namespace quav {

MenuStates fileMenuStates(const MenuSnapshot& s)
{
    MenuStates m;
    m["Save1"].enabled = s.changed;
    m["Mesh1"].enabled = s.PARMX > 0 || s.PARMY != 0;
    m["Temporaryfile1"].enabled = s.changeLevel < 2;
    return m;
}

}  // namespace quav
