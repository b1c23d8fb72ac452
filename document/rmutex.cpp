/*
 * Turns a document path into its lock name, then takes, keeps and releases the named lock: Inquire
 * hands out the handle, CatchDocumentFile holds it, and ReleaseDocumentFile releases it.
 */
#include "document/rmutex.h"

#include "platform/ansi.h"
#include "platform/paths.h"

namespace quav {

std::string RMutex::mutexName(const std::string& path)
{
    std::string full = path;
    // Separators are unified before the path is resolved, so both spellings of one path give one
    // lock name.
    for (char& c : full)
        if (c == '\\') c = '/';
    full = platform::canonicalFilePath(full);
    return "MS_MTX_" + platform::utf8Upper(full, true);
}

RMutex::Handle RMutex::Inquire(const std::string& path) const
{
    return platform::NamedLock::acquire(mutexName(path));
}

void RMutex::CatchDocumentFile(Handle handle) { handle_ = std::move(handle); }

void RMutex::ReleaseDocumentFile() { handle_.release(); }

}  // namespace quav
