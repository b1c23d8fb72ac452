// The lock that keeps one document from being open in two running copies of the
// program at once.
//
// The lock is a named lock of the platform layer (a lock file that the kernel releases
// when its holder ends, even by a crash) named "MS_MTX_" and the document's full path,
// every "\" turned into "/" and the whole name upper-cased. The full path is that of the
// file itself, its links resolved, so a document opened through a link to it takes the
// same lock. A second holder is refused whether it is another process or this one, so a
// copy that already has the document open is refused too.
#pragma once

#include "platform/namedlock.h"

#include <string>

namespace quav {

class RMutex {
public:
    // A lock obtained by Inquire; empty (not held) when it was refused.
    using Handle = platform::NamedLock;

    RMutex() = default;
    ~RMutex() { ReleaseDocumentFile(); }
    RMutex(const RMutex&) = delete;
    RMutex& operator=(const RMutex&) = delete;

    // Takes the lock of the document at `path` (relative paths are resolved against the
    // current folder). Returns an empty handle when another holder has it. The caller
    // owns the handle until it passes it to CatchDocumentFile.
    Handle Inquire(const std::string& path) const;

    // Keeps `handle` as the lock of the open document. The caller releases a previously
    // held lock first.
    void CatchDocumentFile(Handle handle);

    // Releases the lock held for the open document, if any.
    void ReleaseDocumentFile();

    bool holdsDocument() const { return handle_.held(); }

    // "MS_MTX_" + the full path of the file (links resolved) with "\" turned into "/",
    // upper-cased.
    static std::string mutexName(const std::string& path);

private:
    Handle handle_;
};

}  // namespace quav
