// Documents of the older line format, whose first line is "$VERSION" and a number.
//
// The older format is a sequence of keyword lines ("$LMAX 30", "$PARMX 1, x"), some
// followed by a counted run of name or value lines, and of blocks that run to "$END"
// (the scripts) or "$REMEND" (comments). Its equations use a marker "%EQU:" where the
// current language assigns a named quantity and declares it with "%equ:", and write the
// x derivatives as u[1] and u[2] where the current language writes u[x,1] and u[x,2].
#pragma once

#include "common/document.h"
#include "document/docfile.h"

#include <string>
#include <string_view>

namespace quav {

// Converts the rest of an older-format file into `doc`, `version` being the number of
// its "$VERSION" line and `reader` standing on the line after it. Returns 0 (converted;
// "V1.6 file conversion completed." was shown), 4 (version below 10600), 5 (version
// 20000 or more) or 7 (a keyword the format does not know; "File format ERROR" was
// shown, and what came before it is converted). Throws DocumentFormatError for a
// malformed line or a missing value, and DocumentCutError, naming the record, when the
// file ends inside a record: a block without "$END", a comment without "$REMEND", a
// count or a layout of more lines than the file still holds.
//
// The file is read whole before anything is converted, so the coordinate records
// ("$PARMT", "$PARMX") decide the target page, the boundary wrapping and the x name of
// every script block wherever they stand in the file. `doc` is the loader's fresh
// document: the loader keeps it only on result 0.
int convertOlderDocument(Document& doc, DocReader& reader, int version);

// Rewrites one line of older equation text (trailing blanks already removed) into the
// current language. An equation marker "%EQU:" (any case) that stands before the line's
// first "#" advances `counter` and becomes "QUAV_Equation_<counter>="; then "[0]", "[1]"
// and "[2]" anywhere in the line become "[x,0]", "[x,1]" and "[x,2]", x being the
// document's name of the x coordinate.
void ConvertEquation(const Document& doc, std::string_view line, std::string& out, int& counter);

}  // namespace quav
