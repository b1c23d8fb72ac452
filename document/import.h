// Taking the scripts, or the figure and mesh, of another document file into the open
// document (the File menu's Import commands).
//
// Both imports read the source completely before they touch the open document, and take
// over its blocks only when the whole import succeeds (result 0): any other result leaves
// the open document exactly as it was. Neither asks the user anything or shows a message;
// the calling command reports a non-zero result and, on 0, marks the document changed and
// empties the undo rings it owns.
#pragma once

#include "common/document.h"

#include <string>

namespace quav {

// Result codes of importEquation and importMesh.
enum ImportResult : int {
    ImportOk = 0,
    ImportNoReader = 1,            // not produced here: a file that cannot be opened is 99
    ImportEmpty = 2,               // the end of the file comes before the first record
    ImportNotADocument = 3,        // the first record is neither "$QUAV" nor "$VERSION"
    ImportOlderFormat = 4,         // "$VERSION" below 20000: an older-format document
    ImportOlderTooNew = 5,         // "$VERSION" of 20000 or more
    ImportLaterVersion = 6,        // "$QUAV" of 2050000 or more
    ImportCoordinatesDiffer = 7,   // importMesh: the source's "$PARMX" or "$PARMY" differs
    ImportReadError = 99,          // missing or unreadable file, malformed record or row
};

// Replaces the four script pages of `doc` by the "$ASSUME", "$SUBVAR", "$INITIAL" and
// "$DOMAIN" blocks of the document file `name` in folder `dir` (ending with "/"); a page
// whose block the file lacks becomes empty, a block that occurs twice gives the later
// one. Documents written before 2.0.2.2, which stored a blank line after every script
// line, give every second line, as the loader reads them. Nothing else of `doc` changes.
int importEquation(Document& doc, const std::string& dir, const std::string& name);

// Replaces the whole figure and mesh of `doc` by those of the document file `name` in
// folder `dir`: points, segments, outlines (with their tags and labels), the integration
// tables, grid points and triangles; the closed paths and the selection lists are
// emptied, `nGroup` and `mesh_phase` are those of the source (2 when it holds a mesh,
// else 1) and the figure redo count is cleared. The source is read by the document
// loader, so every index in it is checked, and a source whose "$PARMX" or "$PARMY"
// record differs from `doc`'s setting gives 7. Settings, symbols and scripts of `doc`
// are kept.
int importMesh(Document& doc, const std::string& dir, const std::string& name);

}  // namespace quav
