#include "document/workfiles.h"

#include "common/messagesink.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <cstdint>

namespace quav {

std::string workFilePath(const Document& doc, std::string_view extension)
{
    return platform::joinPath(doc.g.dir, platform::changeExtension(doc.g.name, extension));
}

void DeleteWorkFile(const Document& doc)
{
    const std::string document = platform::joinPath(doc.g.dir, doc.g.name);
    for (size_t i = 0; i < kWorkFileExtensions.size(); ++i) {
        if (doc.wf[i] == 0) continue;
        const std::string path = workFilePath(doc, kWorkFileExtensions[i]);
        // A document named like one of its own work files (or linked so) is no scratch file.
        if (path == document || platform::sameFile(path, document)) continue;
        platform::removeFile(path);
    }
}

void QuavExit(const Document& doc, const WindowPlacement& window, int startmode, platform::Settings& settings)
{
    DeleteWorkFile(doc);
    // Reading first keeps the values other parts of the program stored (font, digits);
    // a store that cannot be read is not overwritten.
    if (!settings.load()) {
        messageSink().message("Registry error");
        return;
    }
    const struct {
        const char* name;
        long long value;  // the sums cannot overflow
    } values[] = {
        {"StartupWindow", startmode},
        {"WindowState", window.state},
        {"WindowLeft", window.left},
        {"WindowTop", window.top},
        {"WindowRight", (long long)window.left + window.width},
        {"WindowBottom", (long long)window.top + window.height},
    };
    for (const auto& v : values) settings.writeDword(v.name, static_cast<uint32_t>(v.value));
    if (!settings.save()) messageSink().message("Registry error");
}

}  // namespace quav
