// The control data dialog's decisions (TForm4): the solver settings of the document as
// the dialog shows them (texts, switches, the list of output times), which controls take
// input, the output-time list, and the check and store of OK.
//
// Every number is shown with the general 15-digit text and read back in the C locale,
// strictly: the whole text must be one number, an integer field one integer within the
// range of int. The three tolerances are shown and typed as decimal exponents; each is
// shown as the shortest exponent whose power of ten a saved document holds as it holds
// the tolerance, so an exponent typed as an integer reopens as typed (-320, although
// 10^-320 lies below the normal doubles and is held as 9.99988867182683E-321) and OK
// stores again what is shown. OK checks everything before it stores anything, so a refused OK
// leaves the document as it was; it judges every value as a saved document will hold it
// (realAsSaved, fifteen significant digits), as the loader and a run of that document
// will see it.
#pragma once

#include "common/document.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav {

// The dialog's controls, by what they hold.
struct ControlDataFields {
    std::string from;             // Edit1 "from": TSTART
    std::string to;               // Edit2 "to": TEND
    std::string step;             // Edit3 "default": DELT, > 0
    bool autoAdjust = false;      // CheckBox1 "auto adjustment": the auto-step flag
    std::string autoInterval;     // Edit10: AUTODELT, integer > 0
    std::string outputInterval;   // Edit14 "output interval": IFIL, integer > 0
    bool interval = false;        // CheckBox3 "interval": TGRID_A in use (> 0)
    std::string intervalValue;    // Edit11: |TGRID_A|, > 0
    bool specifyTime = false;     // CheckBox4 "specify time": TGRID_B in use
    std::string timeText;         // Edit12: the time to add
    std::vector<std::string> times;  // ListBox1: the output times, ascending, as typed
    bool restart = false;         // CheckBox2 "restart"
    bool fem = false;             // RadioButton2 "FEM" (else RadioButton1 "FDM")
    std::string iterationLimit;   // Edit4 "iteration limit": LMAX, integer
    std::string epsilon;          // Edit5 "epsilon" 10^: log10 EPS
    std::string omega;            // Edit6 "omega": OMEGA
    std::string deltaPhi;         // Edit8 "delta phi" 10^: log10 DELP
    std::string outputLevel;      // Edit9 "output level": IPRT, integer
    std::string autoTolerance;    // Edit13 "auto dt tolerance" 10^: log10 EPSDIF
    std::string mises;            // Edit7 (hidden): MISES, integer > 0
};

// The caption: "Control data : " and the document's file name, or "Untitled".
std::string controlDataCaption(const Document& doc);

// The controls as the dialog opens on `g` (FormShow).
ControlDataFields controlDataFields(const RControlData& g);

// Which controls take input, for the fields as they stand and the document's coordinates.
struct ControlDataEnabling {
    bool timeGroups = false;     // "calculation time", "time step", "time grid"
    bool from = false;           // Edit1
    bool timeControls = false;   // Edit2, Edit3, Edit14, "auto adjustment", "interval", "specify time"
    bool autoInterval = false;   // Edit10
    bool intervalValue = false;  // Edit11
    bool timeList = false;       // Edit12 and ListBox1
    bool add = false;            // "Add"
    bool remove = false;         // "Remove"
    bool method = false;         // "FDM" and "FEM"
};
// `timeSelected`: a row of the time list is selected.
ControlDataEnabling controlDataEnabling(const ControlDataFields& f, const RControlData& g, bool timeSelected);

// "Add": inserts the time box's text before the first row whose number is greater, or at
// the end, and empties the box. The row index, or nullopt (nothing changed) when the box
// does not hold a number.
std::optional<int> addOutputTime(ControlDataFields& f);

// The outcome of OK.
enum class ControlDataVerdict { Stored, WrongInput, WrongValue };

// The message of a refused OK: "wrong input !" or "wrong value !".
const char* controlDataMessage(ControlDataVerdict verdict);

// OK: checks every field (whether or not it takes input); a text that is not a number, or
// not an integer where one is needed, is WrongInput; a value out of its range (a step,
// interval or output-time interval not above 0, a count not above 0, a tolerance whose
// power of ten is no usable number, and in a problem in time that does not restart an end
// time that is not after the start time) is WrongValue, each judged as the saved document
// will hold it (from 0.1 to 0.1000000000000001 is a range that the save closes); the
// document is then untouched.
// Stored: the fields are in `doc.g` (the coordinate switches, IPRN, ALPHA and MESHTYPE
// are not the dialog's), the ASCII-output flag is 1 and the document is marked changed
// with its change level at least 1.
ControlDataVerdict applyControlData(Document& doc, const ControlDataFields& f);

}  // namespace quav
