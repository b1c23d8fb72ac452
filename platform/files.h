// Whole-file reads, atomic writes and line splitting.
//
// Files that hold the user's work are written to a temporary file in the same folder and
// renamed over the old one, so an interrupted write never leaves a half file under the
// real name. Every reader accepts LF, CR LF and CR line ends.
//
// A name that is a symbolic link keeps being one: the write replaces the file the link
// leads to (resolvedWritePath), so a document saved through a link updates the linked
// document, with its mode, and the link stays as the user made it.
//
// The temporary file of NAME is "NAME.quav-tmp-XXXXXX" beside the file written (for a
// link, the target), locked (flock) by its writer until it is renamed or removed. A write
// that was killed leaves one behind; the next write of the same NAME removes such
// leftovers: files of that pattern, of this user, that no writer holds and that have not
// changed for a minute (so one just being made, not yet locked, is never taken).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::platform {

// The file's bytes, or nullopt when it cannot be opened or read (a folder, for one).
// Files that are not regular (pipes, devices) are read to their end too.
std::optional<std::string> readFile(const std::string& path);

// At most the first `maxBytes` bytes of the file (all of a shorter one), or nullopt when it
// cannot be opened or read.
std::optional<std::string> readFilePrefix(const std::string& path, size_t maxBytes);

// The file that a whole-file write of `path` replaces: `path` itself, or, when `path` is a
// symbolic link, the file at the end of its chain of links; a relative link counts from
// the folder of the link that holds it, as the kernel reads it. The end need not exist (a
// dangling link names the file to create). A cycle of links, or a chain longer than the
// kernel follows (40 links), leads to no file: nullopt, with errno ELOOP, as opening the
// name would fail.
std::optional<std::string> resolvedWritePath(const std::string& path);

// Writes `bytes` to a temporary file beside resolvedWritePath(path), flushes it to the
// disk and renames it over that file; the file keeps the permissions of the one it
// replaces. Returns false (and leaves any old file intact) on any failure.
//
// The rename would replace a file that this user may not write (its mode, a read-only
// file system, the immutable flag) as readily as any other, so such a file is refused
// before anything is made, with the reason opening it for writing would meet (EACCES,
// EROFS, EPERM); a name that leads to no file (a loop of links) is refused with ELOOP,
// and its links stay. Whoever may write the file (root, under its mode) still replaces it.
bool writeFileAtomic(const std::string& path, std::string_view bytes);

// How far an atomic write got: the temporary file could not be created, or the file
// written over is refused (above), so nothing was written anywhere; or the temporary
// was created but writing, flushing or renaming it failed (the temporary file is removed
// again and any old file at `path` is left intact). After a failure errno holds its cause.
enum class WriteStatus { Ok, CannotCreate, WriteFailed };
// Whether an atomic write waits until the new file is on the disk before the rename.
// `Skip` is for a file rewritten again and again during a run, where an interrupted
// write must leave the previous file whole but a power loss may cost the last few; it
// also leaves the search for leftovers to the caller (removeStaleTemporaries, once per
// run), since that reads the folder.
enum class DiskSync { Wait, Skip };
WriteStatus writeFileAtomicStatus(const std::string& path, std::string_view bytes,
                                  DiskSync sync = DiskSync::Wait);

// An atomic write made piece by piece, for a file too large to be built in memory first;
// writeFileAtomicStatus is one such write of one piece. The temporary file is made beside
// the file that resolvedWritePath names (leftovers of earlier writes removed unless
// `sync` is Skip, locked while written); write() appends to it, commit() gives it the
// mode of the file it replaces, flushes it to the disk (unless Skip) and renames it over
// that file. Nothing is made where writeFileAtomic refuses the file (above): the status
// is then CannotCreate with the system's reason in errno. A writer that is not committed (destroyed, abandoned, or after a failed write)
// removes its temporary and leaves any old file as it was. After a failure errno holds
// its cause.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path, DiskSync sync = DiskSync::Wait);
    // For a file whose links are resolved already and that is replaced without asking
    // (a rename's copy across file systems, which the rename itself would not ask about).
    struct Resolved {};
    AtomicFileWriter(const std::string& target, Resolved);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // CannotCreate when the temporary file could not be made, WriteFailed once a write
    // failed or the writer was abandoned, else Ok.
    WriteStatus status() const { return status_; }
    // Appends `bytes`; false (and the writer failed) when they could not all be written.
    bool write(std::string_view bytes);
    // Puts the file in place; the status of the whole write.
    WriteStatus commit();
    // Removes the temporary file; the old file stays.
    void abandon();

private:
    void open(const std::string& target);
    void fail();

    DiskSync sync_ = DiskSync::Wait;
    std::string path_;  // the file replaced, links resolved
    std::string tmp_;
    int fd_ = -1;
    WriteStatus status_ = WriteStatus::Ok;
};

// The pattern of the temporary files of a file written at `path` (links not followed)
// without its six random characters: `path` followed by ".quav-tmp-".
std::string temporaryPrefix(const std::string& path);

// Removes the leftover temporary files of earlier atomic writes of `path` (see above),
// which lie beside the file that resolvedWritePath(path) names; the number removed.
int removeStaleTemporaries(const std::string& path);

// Splits text into lines at LF, CR LF or CR. A line end after the last line adds no
// empty line; an empty text gives no lines.
std::vector<std::string> splitLines(std::string_view text);

// The first CR or LF in [p, end), or `end`: where the line that the bytes start with
// ends. Looked for a stretch at a time, so that a long text with one kind of line end is
// not searched to its end for the other at every line.
const char* lineEnd(const char* p, const char* end);

// Gives the file `from` the name `to` as rename does, in one step, except that a
// symbolic link at `to` stays: the file it leads to is replaced (resolvedWritePath), and
// the new file keeps the mode of the one it replaces. When that file lies on another file
// system, `from` is copied beside it by an atomic write and then removed. Unlike a write,
// it replaces a file that this user may not write but whose folder takes new names, as
// rename does. False on failure, with errno set (ENOENT: `from` is gone; ELOOP: `to` is a
// loop of links); `to` is then as it was.
bool renameOver(const std::string& from, const std::string& to);

bool fileExists(const std::string& path);
bool removeFile(const std::string& path);
// Removes the file that a whole-file write of `path` replaces (resolvedWritePath): an old
// file that must not outlive a failed write goes, and a link to it stays for the next one.
// A file that a write would be refused (one this user may not write, a loop of links)
// stays as well: false, with errno set as for the write.
bool removeWrittenFile(const std::string& path);

// Whether the names `a` and `b` lead to one existing file: after their links are
// followed, one device and one inode (a hard link of a file is that file too). A name
// that leads to no file is no file's.
bool sameFile(const std::string& a, const std::string& b);

// Whether the file name of `path`, or of the file that its links lead to, has the
// extension `ext` (with its dot; ASCII letters in any case): a name that a write would
// replace such a file through.
bool leadsToExtension(const std::string& path, std::string_view ext);

}  // namespace quav::platform
