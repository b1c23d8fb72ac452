// Result menu: each list or result item needs its file; the submenu "Incomplete Result"
// and its separator show while a stopped run's plain-text results exist. The graph items
// have no command and stay hidden; their enabled states still feed the Nuvex item.
#include "workbench/menurules.h"

#include "workbench/menutable.h"

namespace quav {

MenuStates resultMenuStates(const MenuSnapshot& s)
{
    MenuStates m;
    const bool coordinate = s.PARMX != 0 || s.PARMT != 0 || s.PARMY != 0;
    m["ShowErrorList1"].enabled = s.errorListExists;
    m["ShowCompileList1"].enabled = s.compileListExists;
    m["ShowLogList1"].enabled = s.logExists;
    m["ShowResultText1"].enabled = s.resultTextExists;
    m["ConfigureGraph1"].enabled = coordinate;
    m["ShowGraph1"].enabled = s.hasGraphs && coordinate && s.encodedResultExists;
    m[std::string(kIncompleteResultLine)].visible = s.incompleteResultExists;
    m["IncompleteResult1"].visible = s.incompleteResultExists;
    m["ShowGraph2"].enabled = s.hasGraphs && coordinate;
    m["Nuvex1"].enabled = s.resultTextExists && s.nuvexInstalled && coordinate;
    return m;
}

}  // namespace quav
