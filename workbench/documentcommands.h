// The document commands of the main window: start-up with or without a document, New,
// Open, a dropped document, Save, Save As, the two imports, the export of the job file,
// and the close query with the program's exit.
//
// They move the document between memory and files through the document layer (loadfile,
// savefile, importEquation, importMesh, TempFileOut), keep the document lock in step
// with the open document, and reset the window state. Messages and the save question go
// through the message sink; file names come from FileDialogs. Nothing here draws.
//
// Three rules hold for every command:
//  - A command that replaces the document asks "Save current document?" first (when the
//    document has changes) and touches nothing before the answer lets it go on; the
//    work files of the document it replaces are deleted only once the replacement has
//    been loaded.
//  - A load reads into a fresh document and takes its place only when it succeeded
//    (loadfile's promise): a failed New, Open or drop leaves the open document, its
//    name, flags and lock exactly as they were.
//  - Locks are named after the canonical path (RMutex), so two spellings of one file
//    share one lock; the work folder and name are taken from the canonical path too.
//  - A failed load's message ("can't read", "file read error", "Error occurred during
//    load : CODE") carries the loader's reason on a second line when it has one (the
//    record a file cut short ends in); so does a failed save's ("error", "can't save"),
//    when the document holds a line that its file cannot hold. A refused save writes
//    nothing and leaves the document changed. A load that dropped the document's stored mesh
//    (the loader told why) leaves the document as an edit of its figure does: changed,
//    without a mesh, the canvas on the figure.
#pragma once

#include "workbench/filedialogs.h"
#include "workbench/workbench.h"
#include "document/workfiles.h"

#include <optional>
#include <string>
#include <vector>

namespace quav {

// Start-up of the main window with the command line's document argument (only the first
// argument counts). Without one: the template "default.qvs" of the folder "QUAV" in the
// user's documents folder as an untitled document, or an empty document with default
// values when the template is missing; no lock. With one: the document at that path,
// named and locked. False when the program must end: a file that is not a ".QVS"
// document, a document open elsewhere, or a failed load, each after its message
// ("This is not a QUAV document file.", "'PATH' has been already opened.",
// "Error occurred during load : CODE"); the workbench then holds no lock.
bool startDocument(Workbench& wb, const std::optional<std::string>& argument);

class DocumentCommands {
public:
    // Both must outlive the commands.
    DocumentCommands(Workbench& wb, FileDialogs& dialogs) : wb_(wb), dialogs_(dialogs) {}

    // "Save current document?" (caption "QUAV", Yes/No/Cancel) when the document has
    // changes; Yes saves. True when the caller may go on: no changes, No, or Yes and
    // the document was written.
    bool saveQuestion();

    // File > New: the template "default.qvs" or an empty document, untitled, no lock.
    void newDocument();
    // File > Open ...: a document chosen in the open dialog. A name the program gives its
    // own files beside a document (".Q$DAT", ".LOG", ".Nuvex", ...) is refused ("can't
    // read" and why): the program's own work would replace such a document.
    void openDocument();
    // A document dropped on the window: the first of `paths`; the rest are ignored.
    void dropDocuments(const std::vector<std::string>& paths);
    // File > Save: writes the document to its file (Save As for an untitled one). True
    // when written.
    bool save();
    // File > Save As ...: true when written under the chosen name. A name the program
    // gives its own files beside a document is refused ("can't save" and why).
    bool saveAs();
    // File > Import > Equation ...: the four script pages of another document.
    void importEquations();
    // File > Import > Mesh ...: the figure and mesh of another document.
    void importMeshFrom();
    // File > Export > Temporary file ...: the job file to a chosen path; never over a
    // document (the open one under any name, a ".QVS" file or a link to one: "can't
    // export" and why).
    void exportJobFile();

    // The close query: false when the window must stay open (Cancel, or Yes and the
    // document was not written).
    bool closeQuery();

private:
    // Loads the document at `path` in place of the open one under the lock `lock` (held),
    // after the checks of Open and a drop. False (lock released, "can't read") when the
    // load failed.
    bool loadNamed(const std::string& path, RMutex::Handle lock, bool deleteWorkFiles);

    Workbench& wb_;
    FileDialogs& dialogs_;
};

// Ending the program after the close query allowed it: deletes the flagged work files,
// stores the start mode and the window placement (a minimised window as a normal one),
// and releases the document lock. "Registry error" when the store cannot be written.
void programExit(Workbench& wb, const WindowPlacement& window);

// True when `path`'s extension, upper-cased, is ".QVS".
bool isDocumentPath(const std::string& path);

}  // namespace quav
