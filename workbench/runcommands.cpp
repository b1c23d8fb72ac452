/*
 * Implements the Run, Result and Help commands' decisions as plain functions over the document:
 * which compile step to take, writing the job file, showing work files and result text in a
 * viewer, and opening the manual or the website. Each outside program is started through a
 * launcher passed in by the caller, and a nonzero answer from it becomes the command's message
 * through messageSink.
 */
#include "workbench/runcommands.h"

#include "common/messagesink.h"
#include "document/jobfile.h"
#include "document/resulttext.h"
#include "document/workfiles.h"
#include "platform/files.h"

namespace quav {

CompileStep compileStep(int changeLevel, bool jobExists)
{
    // The level is tested from the highest down, so level 2 compiles in the window even when the
    // job file is missing; level 0 without a job file gives WriteJob.
    if (changeLevel >= 2) return CompileStep::CompileWindow;
    if (changeLevel == 1 || !jobExists) return CompileStep::WriteJob;
    return CompileStep::Nothing;
}

std::string jobFilePath(const Document& doc) { return workFilePath(doc, ".Q$DAT"); }

bool writeJobFile(Document& doc)
{
    if (TempFileOut(doc, jobFilePath(doc)) != JobOk) {
        messageSink().message("File I/O error");
        return false;
    }
    // Only a successful write resets the level to 0, and that is what lets the Run menu enable
    // Execute.
    doc.g.changeLevel = 0;
    return true;
}

std::string compileLogCaption(const Document& doc)
{
    return "Compile Log : " + (doc.g.named ? doc.g.name : std::string("Untitled"));
}

void showInViewer(const std::string& path, const LaunchFunction& viewer)
{
    if (viewer(path) != 0) messageSink().message("can not use 'notepad'");
}

void showWorkFile(const Document& doc, std::string_view ext, const LaunchFunction& viewer)
{
    showInViewer(workFilePath(doc, ext), viewer);
}

std::vector<std::string> selectableVariables(const Document& doc)
{
    std::vector<std::string> names = doc.vnam[0];
    names.insert(names.end(), doc.vnam[1].begin(), doc.vnam[1].end());
    return names;
}

std::vector<std::string> chosenVariables(const std::vector<std::string>& names, const std::vector<bool>& selected)
{
    std::vector<std::string> chosen;
    // The loop stops at the shorter list, so names without a flag are left out and flags without a
    // name are ignored.
    for (size_t i = 0; i < names.size() && i < selected.size(); ++i)
        if (selected[i]) chosen.push_back(names[i]);
    return chosen;
}

void showResultText(const Document& doc, std::string_view ext, const std::vector<std::string>& SelVars, int digits,
                    const LaunchFunction& viewer, const ResultTextWriter& writer)
{
    if (SelVars.empty()) return;
    ResultTextOut(doc, SelVars, workFilePath(doc, ext), digits, viewer, writer);
}

void openManual(const std::string& programFolder, const OpenFunction& opener)
{
    // A missing file is found out here rather than by the opener, which would say so only
    // when it ends.
    const auto failed = [] { messageSink().message("Manual.PDF open error"); };
    const std::string manual = programFolder + std::string(kManualFileName);
    // The existence check short-circuits, so the opener is never called for a missing file; both
    // failures give the same message.
    if (!platform::fileExists(manual) || opener(manual, failed) != 0) failed();
}

void visitWebsite(const std::string& site, const OpenFunction& opener)
{
    const auto failed = [] { messageSink().message("Web Browser open error"); };
    if (opener(site, failed) != 0) failed();
}

}  // namespace quav
