// What the tests of the interactive program's decisions share: file dialogs and a
// message sink that answer from a script, and a workbench whose files live in a
// temporary folder (documents folder, settings store and lock files included).
#pragma once

#include "common/document.h"
#include "document/loadsave.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"
#include "tests/support/recordingsink.h"
#include "workbench/filedialogs.h"
#include "workbench/nuvexfile.h"
#include "workbench/preferences.h"
#include "workbench/projectlisting.h"
#include "workbench/workbench.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quav::testing {

// Marks the objects selected and fills the selection lists as a drawing does.
inline void select(Document& doc, const std::vector<int>& points, const std::vector<int>& segments,
                   const std::vector<int>& outlines = {})
{
    doc.selP = points;
    doc.selS = segments;
    doc.selO = outlines;
    for (const int p : points) doc.P[size_t(p)].selected = 1;
    for (const int s : segments) doc.S[size_t(s)].selected = 1;
    for (const int o : outlines) doc.O[size_t(o)].selected = 1;
}

// File dialogs that hand out the paths queued in `open` and `save` (nullopt: cancelled),
// and remember what the save dialogs were offered.
class ScriptedFileDialogs : public FileDialogs {
public:
    std::optional<std::string> openDocument() override { return next(open); }
    std::optional<std::string> saveDocument(const std::optional<std::string>& proposal) override
    {
        proposals.push_back(proposal);
        return next(save);
    }
    std::optional<std::string> saveJobFile(const std::optional<std::string>& proposal) override
    {
        proposals.push_back(proposal);
        return next(save);
    }

    std::deque<std::optional<std::string>> open;
    std::deque<std::optional<std::string>> save;
    std::vector<std::optional<std::string>> proposals;
    int unexpected = 0;  // dialogs shown with nothing queued (answered as cancelled)

private:
    std::optional<std::string> next(std::deque<std::optional<std::string>>& queue)
    {
        if (queue.empty()) {
            ++unexpected;
            return std::nullopt;
        }
        std::optional<std::string> path = queue.front();
        queue.pop_front();
        return path;
    }
};

// A font dialog that hands out the fonts queued in `fonts` (nullopt: cancelled) and
// remembers the fonts it was opened with.
class ScriptedFontDialog : public FontDialog {
public:
    std::optional<ScriptFont> chooseFixedPitchFont(const ScriptFont& initial) override
    {
        offered.push_back(initial);
        if (fonts.empty()) return std::nullopt;
        std::optional<ScriptFont> font = fonts.front();
        fonts.pop_front();
        return font;
    }
    std::deque<std::optional<ScriptFont>> fonts;
    std::vector<ScriptFont> offered;
};

// The plot program as a test sets it: whether it counts as installed, whether its opener
// starts, and the plot files it was handed.
class ScriptedPlotProgram : public PlotProgram {
public:
    bool NuvexInstalled() override
    {
        ++asked;
        return installed;
    }
    bool openPlotFile(const std::string& path, std::function<void()>) override
    {
        opened.push_back(path);
        return startable;
    }
    bool installed = true;
    bool startable = true;
    int asked = 0;
    std::vector<std::string> opened;
};

// A print target whose set-up dialog only counts its showings and whose printer is what
// `open` makes (none while it is empty).
class ScriptedPrintTarget : public PrintTarget {
public:
    void pageSetup(const Workbench&) override { ++setups; }
    std::unique_ptr<ListingPrinter> openPrinter(const Workbench&, std::string&) override { return open ? open() : nullptr; }
    std::function<std::unique_ptr<ListingPrinter>()> open;
    int setups = 0;
};

// A recording sink whose questions take the answers queued in `answers`, in order; a
// question with nothing queued counts as unexpected and gets Cancel.
class ScriptedSink : public RecordingSink {
public:
    Answer ask(std::string_view text, std::string_view caption, Buttons buttons, Answer defaultAnswer) override
    {
        RecordingSink::ask(text, caption, buttons, defaultAnswer);
        questionCaptions.emplace_back(caption);
        if (answers.empty()) {
            ++unexpected;
            return Answer::Cancel;
        }
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }

    std::deque<Answer> answers;
    std::vector<std::string> questionCaptions;
    int unexpected = 0;
};

// A temporary home for one test: the documents folder (with its "QUAV" folder), the
// settings store and the lock files all live in it.
class WorkbenchHome {
public:
    WorkbenchHome()
    {
        env_.set("XDG_DOCUMENTS_DIR", folder_.file("Documents"));
        env_.set("XDG_CONFIG_HOME", folder_.file("config"));
        env_.set("XDG_RUNTIME_DIR", folder_.file("run"));
        std::filesystem::create_directories(folder_.file("Documents"));
        std::filesystem::create_directories(folder_.file("run"));
        std::filesystem::permissions(folder_.file("run"), std::filesystem::perms::owner_all);
    }

    const TempFolder& folder() const { return folder_; }
    std::string file(const std::string& name) const { return folder_.file(name); }
    std::string templatePath() const { return folder_.file("Documents/QUAV/default.qvs"); }
    std::string settingsPath() const { return folder_.file("config/Morva/QUAV2.conf"); }

private:
    TempFolder folder_;
    EnvironmentGuard env_;
};

// A small valid document with a line on each script page, saved at `path`; `marker`
// goes into the INITIAL page so tests can tell documents apart.
inline Document writeDocument(const std::string& path, const std::string& marker, int parmx = 0, int parmt = 0)
{
    Document doc;
    gReset(doc);
    doc.g.PARMX = parmx;
    doc.g.PARMT = parmt;
    doc.pages = {std::vector<std::string>{"a = 1"}, {"b = 2"}, {"r = " + marker}, {"e = 4"}};
    const auto slash = path.rfind('/');
    std::filesystem::create_directories(path.substr(0, slash));
    savefile(doc, path.substr(0, slash + 1), path.substr(slash + 1));
    return doc;
}

}  // namespace quav::testing
