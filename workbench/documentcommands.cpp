#include "workbench/documentcommands.h"

#include "common/messagesink.h"
#include "document/import.h"
#include "document/jobfile.h"
#include "document/loadsave.h"
#include "platform/ansi.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "runner/runfiles.h"
#include "workbench/figureedit.h"

#include <filesystem>

namespace quav {

namespace {

constexpr const char* kTemplateName = "default.qvs";

void show(const std::string& text) { messageSink().message(text); }

std::string alreadyOpened(const std::string& path) { return "'" + path + "' has been already opened."; }

// The folder of the template and its name: "default.qvs" in the folder "QUAV" of the
// user's documents folder, or "$" (an empty document) when it is not there. Without a
// documents folder there is no template and no work folder: the work files go to the
// current folder.
std::pair<std::string, std::string> templateDocument()
{
    const std::optional<std::string> documents = platform::documentsFolder();
    if (!documents) return {std::string(), "$"};
    const std::string dir = platform::joinPath(*documents, "QUAV/");
    // The untitled document's work files go there: a home without a documents folder (a
    // fresh account) gets the whole path, or the first compile could not write its job.
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    const bool exists = platform::fileExists(platform::joinPath(dir, kTemplateName));
    return {dir, exists ? kTemplateName : "$"};
}

// A failed load's message with the loader's reason under it (the record a file cut short
// ends in, the record that is malformed).
std::string withFault(std::string text, const LoadReport& report)
{
    if (!report.fault.empty()) text += "\n" + report.fault;
    return text;
}

// A failed save's message with the reason the document cannot be written (the page or
// list and the line that the file cannot hold), when there is one.
std::string withFault(std::string text, const SaveReport& report)
{
    if (!report.fault.empty()) text += "\n" + report.fault;
    return text;
}

// The extension of `path` when it is one the program gives the files it makes beside a
// document (work files, plot files, the files its job's run writes), which would write
// over or remove a document so named; empty otherwise. Compared as spelled: those files are
// named with exactly these letters.
std::string ownFileExtension(const std::string& path)
{
    const std::string ext = platform::extensionOf(platform::fileNameOf(path));
    if (ext.empty()) return ext;
    for (const std::string_view own : kWorkFileExtensions)
        if (ext == own) return ext;
    for (const char* own : {".Nuvex", ".NXbak"})
        if (ext == own) return ext;
    // The run's summary is the batch driver's alone, and its parameter file is only read.
    for (const run::RunFile& f : run::kRunFiles)
        if (f.written && ext == f.extension && ext != ".ERR") return ext;
    return {};
}

// The window state after a successful load. A document whose stored mesh the loader
// dropped (and said why) stands as after an edit of its figure: changed, without a mesh,
// the canvas on the figure, Compile waiting for a new mesh.
void settleLoaded(Document& doc, WindowState& state, const LoadReport& report)
{
    resetAfterLoad(doc, state);
    if (!report.meshDropped.empty()) finishFigureEdit(doc, state);
}

void setName(Document& doc, const std::string& canonical)
{
    doc.g.dir = platform::folderOf(canonical);
    doc.g.name = platform::fileNameOf(canonical);
}

}  // namespace

bool isDocumentPath(const std::string& path)
{
    return platform::asciiUpper(platform::extensionOf(platform::fileNameOf(path))) == ".QVS";
}

bool startDocument(Workbench& wb, const std::optional<std::string>& argument)
{
    Document& doc = wb.doc;
    for (auto& names : doc.vnam) names.clear();
    for (int& n : doc.nv) n = 0;
    doc.g.TGRID_B.clear();
    for (int& flag : doc.wf) flag = 1;
    wb.state = WindowState{};  // page INITIAL, empty rings, empty find settings

    if (!argument) {
        const auto [dir, name] = templateDocument();
        doc.g.dir = dir;
        doc.g.name = name;
        doc.g.named = false;
    } else {
        const std::string& path = *argument;
        // "doc.QVS/" is a folder's name, never the document doc.QVS: the kernel's reason.
        if (platform::folderNameRefusal(path) != 0) {
            show("This is not a QUAV document file.\n" + path + ": " + platform::failureReason());
            return false;
        }
        if (!isDocumentPath(path)) {
            show("This is not a QUAV document file.");
            return false;
        }
        std::string unnamed;
        const std::optional<std::string> canonical = platform::checkedCanonicalPath(path, &unnamed);
        if (!canonical) {
            show(unnamed);
            return false;
        }
        setName(doc, *canonical);
        doc.g.named = true;
        RMutex::Handle lock = wb.docLock.Inquire(path);
        if (!lock.held()) {
            show(alreadyOpened(path));
            return false;
        }
        wb.docLock.CatchDocumentFile(std::move(lock));
    }

    LoadReport report;
    const int result = loadfile(doc, doc.g.dir, doc.g.name, &report);
    if (result != LoadOk) {
        wb.docLock.ReleaseDocumentFile();
        show(withFault("Error occurred during load : " + std::to_string(result), report));
        return false;
    }
    // settleLoaded fits the coincidence tolerance to the figure, as every load does: the
    // first copy after start-up compares points as the same copy after "reset view".
    settleLoaded(doc, wb.state, report);
    return true;
}

bool DocumentCommands::saveQuestion()
{
    if (!wb_.doc.g.changed) return true;
    switch (messageSink().ask("Save current document?", "QUAV", Buttons::YesNoCancel, Answer::Cancel)) {
    case Answer::Yes:
        return save();
    case Answer::No:
        return true;
    default:
        return false;
    }
}

void DocumentCommands::newDocument()
{
    if (!saveQuestion()) return;
    Document& doc = wb_.doc;
    const bool oldNamed = doc.g.named;
    const auto [dir, name] = templateDocument();
    // loadfile keeps the open document's folder and name fields, so the work files of the
    // document being replaced can still be found after the load.
    LoadReport report;
    if (loadfile(doc, dir, name, &report) != LoadOk) {
        show(withFault("file read error", report));
        return;
    }
    if (oldNamed) DeleteWorkFile(doc);
    wb_.docLock.ReleaseDocumentFile();
    doc.g.named = false;
    doc.g.dir = dir;
    doc.g.name = name;
    settleLoaded(doc, wb_.state, report);
    wb_.state.meshView = false;
}

bool DocumentCommands::loadNamed(const std::string& path, RMutex::Handle lock, bool deleteWorkFiles)
{
    Document& doc = wb_.doc;
    const std::string canonical = platform::canonicalPath(path);
    const bool oldNamed = doc.g.named;
    LoadReport report;
    if (loadfile(doc, platform::folderOf(canonical), platform::fileNameOf(canonical), &report) != LoadOk) {
        show(withFault("can't read", report));
        return false;  // `lock` goes with this frame; the open document keeps its own
    }
    if (deleteWorkFiles && oldNamed) DeleteWorkFile(doc);
    wb_.docLock.ReleaseDocumentFile();
    wb_.docLock.CatchDocumentFile(std::move(lock));
    setName(doc, canonical);
    doc.g.named = true;
    settleLoaded(doc, wb_.state, report);
    return true;
}

void DocumentCommands::openDocument()
{
    if (!saveQuestion()) return;
    const std::optional<std::string> path = dialogs_.openDocument();
    if (!path) return;
    if (const std::string ext = ownFileExtension(*path); !ext.empty()) {
        show("can't read\n\"" + platform::fileNameOf(*path) + "\" is named like the " + ext +
             " file the program makes beside a document, which would replace it: give it the extension .QVS.");
        return;
    }
    RMutex::Handle lock = wb_.docLock.Inquire(*path);
    if (!lock.held()) {
        show(alreadyOpened(*path));
        return;
    }
    if (!loadNamed(*path, std::move(lock), true)) return;
    wb_.state.meshView = false;
}

void DocumentCommands::dropDocuments(const std::vector<std::string>& paths)
{
    if (paths.empty()) return;
    const std::string& path = paths.front();
    if (!saveQuestion()) return;
    if (!isDocumentPath(path)) {
        show("This is not a QUAV document file.");
        return;
    }
    RMutex::Handle lock = wb_.docLock.Inquire(path);
    if (!lock.held()) {
        show(alreadyOpened(path));
        return;
    }
    loadNamed(path, std::move(lock), false);
}

bool DocumentCommands::save()
{
    Document& doc = wb_.doc;
    if (!doc.g.named) return saveAs();
    wb_.saveDone = false;
    SaveReport report;
    if (savefile(doc, doc.g.dir, doc.g.name, &report) != SaveOk) {
        show(withFault("error", report));
        return false;
    }
    doc.g.changed = false;
    wb_.state.dragging = false;
    wb_.saveDone = true;
    return true;
}

bool DocumentCommands::saveAs()
{
    Document& doc = wb_.doc;
    wb_.saveDone = false;
    const std::optional<std::string> proposal =
        doc.g.named ? std::optional(platform::joinPath(doc.g.dir, doc.g.name)) : std::nullopt;
    const std::optional<std::string> path = dialogs_.saveDocument(proposal);
    if (!path) return false;
    if (const std::string ext = ownFileExtension(*path); !ext.empty()) {
        show("can't save\nA document is not saved as \"" + platform::fileNameOf(*path) +
             "\": the program makes its own " + ext + " file beside a document, which would replace it.");
        return false;
    }
    RMutex::Handle lock = wb_.docLock.Inquire(*path);
    if (!lock.held()) {
        show(alreadyOpened(*path));
        return false;
    }
    const std::string canonical = platform::canonicalPath(*path);
    SaveReport report;
    if (savefile(doc, platform::folderOf(canonical), platform::fileNameOf(canonical), &report) != SaveOk) {
        show(withFault("can't save", report));
        return false;
    }
    wb_.docLock.ReleaseDocumentFile();
    wb_.docLock.CatchDocumentFile(std::move(lock));
    setName(doc, canonical);
    doc.g.named = true;
    doc.g.changed = false;
    // The job file takes its name from the document: the new name needs a new compile.
    doc.g.changeLevel = 2;
    wb_.saveDone = true;
    return true;
}

void DocumentCommands::importEquations()
{
    const std::optional<std::string> path = dialogs_.openDocument();
    if (!path) return;
    if (importEquation(wb_.doc, platform::folderOf(*path), platform::fileNameOf(*path)) != ImportOk) {
        show("can't read");
        return;
    }
    wb_.state.undo.reset();
    wb_.state.figureUndo.reset();
    wb_.state.pagesReplaced = true;
    markEquationsChanged(wb_.doc);
}

void DocumentCommands::importMeshFrom()
{
    const std::optional<std::string> path = dialogs_.openDocument();
    if (!path) return;
    if (importMesh(wb_.doc, platform::folderOf(*path), platform::fileNameOf(*path)) != ImportOk) {
        show("can't import MESH");
        return;
    }
    wb_.state.figureUndo.reset();
    markDataChanged(wb_.doc);
    wb_.state.dragging = false;
    wb_.state.meshView = false;
    updateScaleData(wb_.doc, wb_.state.co1);
}

void DocumentCommands::exportJobFile()
{
    const Document& doc = wb_.doc;
    const std::optional<std::string> proposal =
        doc.g.named ? std::optional(platform::joinPath(doc.g.dir, platform::changeExtension(doc.g.name, ".DAT")))
                    : std::nullopt;
    const std::optional<std::string> path = dialogs_.saveJobFile(proposal);
    if (!path) return;
    // The job file takes the place of what the name leads to: never a document, the open
    // one under any name, or any other named so or linked to one.
    const bool ownDocument = doc.g.named && platform::sameFile(*path, platform::joinPath(doc.g.dir, doc.g.name));
    if (ownDocument || platform::leadsToExtension(*path, ".QVS")) {
        show("can't export\n" + *path + " is a document: the job file is not written over it.");
        return;
    }
    std::string why;
    show(TempFileOut(doc, *path, &why) == JobOk ? "Completed" : "can't export" + (why.empty() ? "" : "\n" + why));
}

bool DocumentCommands::closeQuery() { return saveQuestion(); }

void programExit(Workbench& wb, const WindowPlacement& window)
{
    platform::Settings store(wb.settingsPath);
    QuavExit(wb.doc, window, wb.settings.startmode, store);
    wb.docLock.ReleaseDocumentFile();
}

}  // namespace quav
