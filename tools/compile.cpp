#include "common/document.h"
#include "common/messagesink.h"
#include "document/loadsave.h"
#include "equations/compilerun.h"
#include "geometry/viewmapping.h"
#include "mesh/consoleprogress.h"
#include "mesh/meshjob.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "runner/runfiles.h"
#include "tools/modes.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

namespace quav::tools {

namespace {

// A document whose problem uses a space coordinate and that has a figure but no mesh.
bool needsMesh(const Document& doc)
{
    return (doc.g.PARMX || doc.g.PARMY) && !doc.P.empty() && doc.GP.size() <= 3;
}

// Holds the mesh job's messages until its outcome is known: the refusal that the caller
// prints with the document's name is not printed a second time; any other message is.
class MeshMessages : public MessageSink {
public:
    MeshMessages() { setMessageSink(this); }
    ~MeshMessages() override { setMessageSink(nullptr); }
    MeshMessages(const MeshMessages&) = delete;
    MeshMessages& operator=(const MeshMessages&) = delete;

    void message(std::string_view text, std::string_view caption) override { held_.emplace_back(text, caption); }
    Answer ask(std::string_view text, std::string_view caption, Buttons buttons, Answer defaultAnswer) override
    {
        return stderr_.ask(text, caption, buttons, defaultAnswer);
    }
    // Prints what was held, but for `refusal`.
    void release(const std::string& refusal)
    {
        for (const auto& [text, caption] : held_)
            if (text != refusal) stderr_.message(text, caption);
        held_.clear();
    }

private:
    StderrSink stderr_;
    std::vector<std::pair<std::string, std::string>> held_;
};

// The mesh step: builds the mesh of such a document headless, through the mesh job's
// own pipeline (two-dimensional mesh job or line grid, as the interactive mesh command
// chooses). A job that runs longer than a second shows its phase and progress on stderr.
bool meshDocument(Document& doc, std::string& why)
{
    ConsoleProgress progress(
        [](std::string_view text) {
            std::fwrite(text.data(), 1, text.size(), stderr);
            std::fflush(stderr);
        },
        isatty(STDERR_FILENO) != 0);
    MeshOutcome out;
    MeshMessages messages;
    {
        const ProgressTicker ticker(progress);
        out = meshFigure(doc, &progress);
    }
    messages.release(out.status == MeshStatus::Done ? std::string() : out.message);
    if (out.status == MeshStatus::Done) return true;
    why = out.message.empty() ? std::string("the mesh was not made") : out.message;
    return false;
}

// Loads the document at `path` into `doc` as the compile run expects it; prints the
// reason and returns false when it cannot be read. A stored mesh that the loader dropped
// (it printed why) is made again like the mesh of a figure that has none; that is said.
bool loadDocument(const std::string& path, Document& doc)
{
    const std::string dir = platform::folderOf(path), name = platform::fileNameOf(path);
    LoadReport report;
    const int loaded = loadfile(doc, dir, name, &report);
    if (loaded != LoadOk) {
        std::fprintf(stderr, "qvs2dat: cannot load %s: result code %d\n", path.c_str(), loaded);
        if (!report.fault.empty()) std::fprintf(stderr, "qvs2dat: %s\n", report.fault.c_str());
        return false;
    }
    if (!report.meshDropped.empty() && needsMesh(doc))
        std::fprintf(stderr, "qvs2dat: %s: the stored mesh was dropped; meshing the figure anew\n", path.c_str());
    doc.g.dir = dir;
    doc.g.name = name;
    doc.g.named = true;
    // The coincidence tolerance follows the figure's size, as the window's view fitting
    // sets it after every load; the view itself is not used.
    RCoord view(640, 480);
    updateScaleData(doc, view);
    return true;
}

}  // namespace

int compile(const std::vector<std::string>& args)
{
    // Paths are made absolute first: loading makes the document's folder current.
    const std::string in = platform::canonicalPath(args[0]);
    const std::string out = args.size() > 1 ? platform::canonicalPath(args[1]) : std::string();
    // The job file takes the place of what OUT names, so OUT is never a document: not the
    // one compiled (under any spelling or link), nor any named so or linked to one, as the
    // driver refuses such a destination.
    if (!out.empty() && (out == in || platform::sameFile(out, in) || platform::leadsToExtension(out, ".QVS"))) {
        std::fprintf(stderr, "qvs2dat: %s is a document: the job file is not written over it\n", out.c_str());
        return 1;
    }
    // Nor is any other file the compile writes beside the document, or the run of its job
    // beside the job (a document named DOC.Q$SYM, or DOC.LOG compiled to DOC.Q$DAT).
    const std::string job = out.empty() ? platform::changeExtension(in, ".Q$DAT") : out;
    std::vector<std::pair<std::string, const char*>> written;
    for (const char* ext : {".Q$SYM", ".Q$ERR"}) written.emplace_back(platform::changeExtension(in, ext), "the compile run");
    if (out.empty()) written.emplace_back(job, "the compile run");
    for (const run::RunFile& f : run::kRunFiles)
        if (f.written) written.emplace_back(platform::changeExtension(job, f.extension), "the run of its job");
    for (const auto& [file, writer] : written) {
        if (file == in || platform::sameFile(file, in)) {
            std::fprintf(stderr, "qvs2dat: %s: %s would write %s over the document\n", in.c_str(), writer,
                         file.c_str());
            return 1;
        }
    }
    Document doc;
    if (!loadDocument(in, doc)) return 1;
    doc.g.changeLevel = 2;

    if (needsMesh(doc)) {
        std::string why;
        if (!meshDocument(doc, why)) {
            std::fprintf(stderr, "qvs2dat: %s: %s\n", in.c_str(), why.c_str());
            return 1;
        }
    }

    const CompileRunResult result = CompileRun(doc, nullptr, out).Execute();
    if (result.jobWritten) return 0;
    for (const std::string& line : result.errorList) std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
}

int meshStatistics(const std::vector<std::string>& args)
{
    const std::string in = platform::canonicalPath(args[0]);
    Document doc;
    if (!loadDocument(in, doc)) return 1;
    if (needsMesh(doc)) {
        std::string why;
        if (!meshDocument(doc, why)) {
            std::fprintf(stderr, "qvs2dat: %s: %s\n", in.c_str(), why.c_str());
            return 1;
        }
    }
    const MeshStats st = meshStats(doc);
    std::printf("nodes %zu\ntriangles %zu\n", st.nodes, st.triangles);
    if (st.triangles > 0) std::printf("minimum angle %.2f\nmaximum angle %.2f\n", st.minAngle, st.maxAngle);
    return 0;
}

}  // namespace quav::tools
