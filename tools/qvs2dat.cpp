// qvs2dat: the command-line harness of tests, examples and benchmarks over a document.
//
//   qvs2dat DOC.QVS [OUT.DAT]         compile DOC.QVS and write its job file
//   qvs2dat --resave IN.QVS OUT.QVS   load IN.QVS and write it again as OUT.QVS
//   qvs2dat --mesh-stats DOC.QVS      mesh DOC.QVS when it needs it and print the mesh's
//                                     counts and angles
//
// Exit status 0 when the mode did its work, 1 otherwise (with the reason on stderr),
// 2 for a command line it does not understand.
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/stdstreams.h"
#include "tools/modes.h"

#include <clocale>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Mode {
    const char* option;
    int argumentCount;
    const char* usage;
    int (*run)(const std::vector<std::string>& args);
};

constexpr Mode kModes[] = {
    {"--resave", 2, "--resave IN.QVS OUT.QVS", &quav::tools::resave},
    {"--mesh-stats", 1, "--mesh-stats DOC.QVS", &quav::tools::meshStatistics},
};

int usage()
{
    std::fprintf(stderr, "usage:\n  qvs2dat DOC.QVS [OUT.DAT]\n");
    for (const Mode& m : kModes) std::fprintf(stderr, "  qvs2dat %s\n", m.usage);
    return 2;
}

// Every argument of a mode names a file: made absolute here, before anything is read or
// written, so that a relative one whose folder cannot be named is refused with the reason
// instead of being looked for anywhere else, and so is one that ends in "/" and leads to
// no folder ("k.txt/": Not a directory), never taken for the file without its "/".
// Nullopt after the refusal has been said.
std::optional<std::vector<std::string>> absolutePaths(std::vector<std::string> paths)
{
    for (std::string& path : paths) {
        std::string why;
        const std::optional<std::string> absolute = quav::platform::checkedCanonicalPath(path, &why);
        if (absolute && quav::platform::folderNameRefusal(*absolute) != 0) why = quav::platform::failureReason();
        if (!absolute || !why.empty()) {
            std::fprintf(stderr, "qvs2dat: %s: %s\n", path.c_str(), why.c_str());
            return std::nullopt;
        }
        path = *absolute;
    }
    return paths;
}

}  // namespace

int main(int argc, char** argv)
{
    quav::platform::reserveStandardStreams();
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    // Without a mode option the arguments are a document to compile.
    if (args[0].rfind("--", 0) != 0) {
        if (args.size() > 2) return usage();
        const auto paths = absolutePaths(args);
        return paths ? quav::tools::compile(*paths) : 1;
    }
    for (const Mode& m : kModes) {
        if (args[0] != m.option) continue;
        if (int(args.size()) - 1 != m.argumentCount) return usage();
        const auto paths = absolutePaths(std::vector<std::string>(args.begin() + 1, args.end()));
        return paths ? m.run(*paths) : 1;
    }
    return usage();
}
