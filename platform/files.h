// Whole-file reads, line splitting, and the one gate that every write, rename and removal
// of every program passes.
//
// The gate. Each output is named by its caller; the gate alone decides what that name
// is and how it may be written, so that no writer can forget a rule:
//  - A name that is a symbolic link stands for the file at the end of its links
//    (resolvedWritePath): a document saved through a link updates the linked document, with
//    its mode, and the link stays as the user made it. A loop of links is no file (ELOOP).
//  - A regular file (or none yet) is replaced in one step: the bytes go to a temporary file
//    beside it, which is renamed over it, so an interrupted write never leaves a half file
//    under the real name. A file this user may not write is refused first, with the reason
//    opening it would meet (EACCES, EROFS, EPERM); whoever may write it (root) replaces it.
//  - A character device or a FIFO is opened and written into, as `cp x /dev/null` does: the
//    node stays what it is. A FIFO that no program reads is refused (ENXIO) rather than
//    waited on. A block device, a socket or a folder is refused and left alone. No program
//    reads such a node back among its own outputs (openForReadingBack).
//  - A name for an open file of the program itself (ownOpenFile: /dev/stdout, /dev/fd/2,
//    /proc/self/fd/1, a link to one of these) is that stream, whatever file its descriptor
//    holds: it is written into through the descriptor, never replaced, read back or
//    removed.
//  - A regular file is never written in place while it has other names (hard links).
//  - Only a document's own save (WriteKind::Document) may write a document: any other
//    output that leads to a ".QVS" file, whatever its own name, is refused.
//  - A removal takes the name itself: a symbolic link goes as a link and what it leads to
//    stays; a regular file goes unless this user may not write it; a device, FIFO, socket,
//    folder or name for the program's own open file is never removed, nor renamed away.
//  - A name that ends in "/" (or in a "." part) is a folder's name (folderNameRefusal): one
//    that leads to no folder is refused with the kernel's reason ("Not a directory"), its
//    links never followed to the file the name without its "/" would be.
// A refusal sets errno; failureReason() gives the words for a message.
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
// Files that are not regular (pipes, devices) are read to their end too. A name that ends
// in "/" opens only a folder, as the kernel opens it, and so reads nothing.
std::optional<std::string> readFile(const std::string& path);

// At most the first `maxBytes` bytes of the file (all of a shorter one), or nullopt when it
// cannot be opened or read.
std::optional<std::string> readFilePrefix(const std::string& path, size_t maxBytes);

// Opens `path` to read back a file that a program of ours wrote (a log, results, a restart
// file): only a regular file, through its links. A FIFO or device among a program's own
// outputs would give what another program feeds it, or wait for a writer forever, and a
// name for the program's own output (ownOpenFile) would give whatever went there before,
// so each is refused (EPERM, with failureReason's words; EISDIR for a folder) without
// being opened.
// The descriptor (O_CLOEXEC), or -1 with errno (ENOENT: no such file). The caller closes it.
int openForReadingBack(const std::string& path);
// The bytes of the file, read by openForReadingBack; nullopt where it refused or a read failed.
std::optional<std::string> readBackFile(const std::string& path);

// The file that a whole-file write of `path` replaces: `path` itself, or, when `path` is a
// symbolic link, the file at the end of its chain of links; a relative link counts from
// the folder of the link that holds it, as the kernel reads it. The end need not exist (a
// dangling link names the file to create). A link to an open file of a process
// (/proc/self/fd/1, so /dev/stdout) is followed only where its text still names that very
// file; else (a pipe, a socket, a file without a name) the end is the link itself, which
// the kernel opens as that file (the gate writes the program's own such file through its
// descriptor all the same: ownOpenFile). A cycle of links, or a chain longer than the kernel
// follows (40 links), leads to no file: nullopt, with errno ELOOP, as opening the name
// would fail.
std::optional<std::string> resolvedWritePath(const std::string& path);

// The descriptor of this process that `path` leads to: the name itself, or a link on its
// chain of links, lies in the process's own descriptor folder (/proc/self/fd/N, /dev/fd/N,
// /dev/stdout, /proc/PID/fd/N with this process's id, a thread's /proc/thread-self/fd/N),
// whether that descriptor is open or not; else -1. Another process's descriptors are not
// this program's.
int ownOpenFile(const std::string& path);

// Why `path`, a folder's name by its form (namesFolder: "k.txt/", "lnk//", "so/."), is no
// name of any file: the reason the kernel gives for it when it leads to no folder (ENOTDIR
// where a file that is no folder lies on its way, through links too; ENOENT where nothing
// does), set in errno for failureReason(); 0 when it leads to a folder, and for any name
// that does not end so. Every write, removal and read-back refuses such a name so (a folder,
// for its part, is never written or removed); the programs ask it of every name they are
// given before they write anything.
int folderNameRefusal(const std::string& path);

// The link on the chain of links of `path` (the name itself among them) that lies in the
// process file system, such as /proc/PID/fd/N of another program, which holds a file
// open; empty when none does. Such a link leads to the very file that is open, whatever
// has been done to its name since: a replacement by rename of the file its text names
// (resolvedWritePath) is never reached through it, so a reader of `path` after such a
// write opens the older file still.
std::string processLinkOnWay(const std::string& path);

// What a write is for: only a document's own save may write a document (".QVS").
enum class WriteKind { Output, Document };

// Why the gate would refuse a write of `path`: the error code a writer would meet (0 when
// it would be taken, also when there is no file yet and the folder will decide). Nothing
// is opened, so a FIFO's reader sees nothing of the question; that a FIFO has no reader
// is known only when it is opened. failureReason() has the words.
int writeRefusal(const std::string& path, WriteKind kind = WriteKind::Output);

// Whether an output's write of `path` would reach a document: the file at the end of its
// links is named ".QVS" (any case), whatever `path` itself is named. Then EPERM, with
// failureReason's words; else 0 (also where the write would be refused for another reason).
// Only a document's save writes one.
int documentRefusal(const std::string& path);

// Whether a write of `output` would reach `input`, the file it is made from (under any
// spelling, link or hard link): then EPERM, with failureReason's words "it is the file it
// is made from, INPUT"; else 0. A listing written over its results, or a run's log over
// its job, would destroy what it reads.
int madeFromRefusal(const std::string& output, const std::string& input);

// The reason of the last failed write, rename or removal of this thread, for a message:
// the gate's own words where it refused ("it leads to the document /a/b.QVS, which only
// its own save writes"), else the system's text for errno. Ask right after the failure.
std::string failureReason();

// Writes `bytes` to `path` through the gate (above): a regular file is replaced in one
// step, after its contents are on the disk, keeping the permissions of the file it
// replaces; a device or FIFO is written into. Returns false, leaving any old file intact,
// on any failure or refusal.
bool writeFileAtomic(const std::string& path, std::string_view bytes, WriteKind kind = WriteKind::Output);

// How far a write got: refused, or the temporary file could not be created (nothing was
// written anywhere); or writing, flushing or renaming failed (the temporary file is
// removed again and any old file at `path` is left intact; a device or FIFO may have taken
// part of the bytes). After a failure errno holds its cause.
enum class WriteStatus { Ok, CannotCreate, WriteFailed };
// Whether an atomic write waits until the new file is on the disk before the rename.
// `Skip` is for a file rewritten again and again during a run, where an interrupted
// write must leave the previous file whole but a power loss may cost the last few; it
// also leaves the search for leftovers to the caller (removeStaleTemporaries, once per
// run), since that reads the folder.
enum class DiskSync { Wait, Skip };
WriteStatus writeFileAtomicStatus(const std::string& path, std::string_view bytes,
                                  DiskSync sync = DiskSync::Wait, WriteKind kind = WriteKind::Output);

// A write through the gate made piece by piece, for a file too large to be built in
// memory first; writeFileAtomicStatus is one such write of one piece. For a regular file
// the temporary is made beside the file that resolvedWritePath names (leftovers of earlier
// writes removed unless `sync` is Skip, locked while written); write() appends to it,
// commit() gives it the mode of the file it replaces, flushes it to the disk (unless
// Skip) and renames it over that file. For a device or FIFO, write() writes into it and
// commit() closes it. Nothing is made where the gate refuses: the status is then
// CannotCreate with errno set. A writer that is not committed (destroyed, abandoned, or
// after a failed write) removes its temporary and leaves any old file as it was. After a
// failure errno holds its cause.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path, DiskSync sync = DiskSync::Wait,
                              WriteKind kind = WriteKind::Output);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // CannotCreate when the gate refused or the temporary file could not be made,
    // WriteFailed once a write failed or the writer was abandoned, else Ok.
    WriteStatus status() const { return status_; }
    // Appends `bytes`; false (and the writer failed) when they could not all be written.
    bool write(std::string_view bytes);
    // Puts the file in place; the status of the whole write.
    WriteStatus commit();
    // Removes the temporary file; the old file stays.
    void abandon();

private:
    friend bool renameOver(const std::string&, const std::string&, WriteKind);
    struct Resolved {};
    // For a file whose links are resolved and that the gate has let through already (a
    // rename's copy across file systems).
    AtomicFileWriter(const std::string& target, Resolved);
    void open(const std::string& target);
    void fail();

    DiskSync sync_ = DiskSync::Wait;
    std::string path_;    // the file replaced, links resolved
    std::string tmp_;     // empty while writing into a device or FIFO
    int fd_ = -1;
    WriteStatus status_ = WriteStatus::Ok;
};

// Writes all of `bytes` to the descriptor `fd` as the gate writes a stream: a descriptor
// that was made non-blocking (one shared with whoever started the program, which may have
// set that there) is waited on until it takes more, never given up on. False with errno
// on a failed write (EPIPE: nobody reads a pipe or FIFO any more).
bool writeWhole(int fd, std::string_view bytes);

// Opens `path` through the gate to be written in place, from its start (the file is
// emptied) or after its end (`append`): for a log or a scratch file written for a whole
// run, which a reader of the name may follow as it grows. A device or FIFO is opened as it
// is. A regular file with other names (hard links) is never written in place: the name
// gets a new file first (by a rename, with the old mode, and the old bytes when
// appending), so the other names, a document among them, keep theirs. The descriptor
// (O_CLOEXEC), or -1 with errno set when the gate refuses or the open fails. The caller
// owns and closes it.
int openForWriting(const std::string& path, bool append, WriteKind kind = WriteKind::Output);

// Cuts the regular file a write of `path` reaches to its first `size` bytes (a scratch file
// whose end did not reach the disk whole). False with errno set; a device, FIFO or any
// other kind of file is never cut.
bool truncateWritten(const std::string& path, long long size);

// Whether a new file can be made beside `path` (in its folder): one of `path`'s own
// temporary names is made and removed again. False with errno set.
bool canCreateBeside(const std::string& path);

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

// Gives the file `from` the name `to` as rename does, in one step, through the gate: a
// symbolic link at `to` stays and the file it leads to is replaced (resolvedWritePath),
// keeping the mode of the one it replaces; a device or FIFO at `to` takes the bytes of
// `from`, which is then removed; whatever the gate refuses for a write of `to` (a file this
// user may not write, a document for an output, a folder) stays. When the file replaced
// lies on another file system, `from` is copied beside it by an atomic write and then
// removed. A `from` that is a name for an open file of the program (ownOpenFile) is never
// renamed (EPERM, with failureReason's words): its name would go as a removal takes it,
// and `to` would become a second name for that stream. False on failure, with errno set
// (ENOENT: `from` is gone; ELOOP: `to` is a loop of links); `to` is then as it was.
bool renameOver(const std::string& from, const std::string& to, WriteKind kind = WriteKind::Output);

// Whether `path` names a regular file (through its links).
bool fileExists(const std::string& path);
// Removes the name `path` itself, through the gate: a symbolic link is removed as a link
// and what it leads to stays (a loop of links stays, ELOOP, as a write leaves it); a regular file is removed unless this user may not write it
// (it stays, as a write would be refused: EACCES, EROFS, EPERM); a device, FIFO, socket or
// folder, and a name (or link) for an open file of the program (ownOpenFile), is never
// removed (EPERM, with failureReason's words). False with errno set; ENOENT when there is
// no such name.
bool removeFile(const std::string& path);

// Why renameOver would not take the name `from` away: EPERM, with failureReason's words,
// when it is a name for an open file of the program; else 0. Asked before a run whose
// scratch files take their final names so.
int renameRefusal(const std::string& from);

// Whether the names `a` and `b` lead to one existing file: after their links are
// followed, one device and one inode (a hard link of a file is that file too). A name
// that leads to no file is no file's.
bool sameFile(const std::string& a, const std::string& b);

// Whether the file name of `path`, or of the file that its links lead to, has the
// extension `ext` (with its dot; ASCII letters in any case): a name that a write would
// replace such a file through.
bool leadsToExtension(const std::string& path, std::string_view ext);

}  // namespace quav::platform
