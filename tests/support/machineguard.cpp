// The guard around the whole test suite: the files of the machine that a program under
// test could replace or remove by a fault in how it takes a name (standard streams, the
// null, zero and full devices) must be what they were when the suite began.
//
//   machine_guard record STATE [PATH...]   notes what each path is (by default the watched
//                                          files of the machine) in the file STATE
//   machine_guard check STATE              compares each noted path with what it is now
//
// A path is noted by what its name is, never through it: its type, the text of a link, the
// numbers and mode of a device. `check` exits with 1 and, for each change, says what the
// path was, what it is now and the commands that put it back; 0 when nothing changed; 2 when
// it cannot do its work (no STATE, say).
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kWatched[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr", "/dev/fd",
                                "/dev/null",  "/dev/zero",   "/dev/full"};

// What a name is, as one line of the state file: path, type, mode, link text, major, minor.
struct Entry {
    std::string path;
    std::string type = "missing";  // missing, link, char, block, fifo, socket, folder, file
    unsigned mode = 0;             // permission bits
    std::string target;            // a link's text
    unsigned major = 0, minor = 0; // a device's numbers
    long long size = 0;            // a regular file's, for the message only

    bool operator==(const Entry& o) const
    {
        return type == o.type && target == o.target && major == o.major && minor == o.minor &&
               (type != "char" && type != "block" ? true : mode == o.mode);
    }
};

Entry look(const std::string& path)
{
    Entry e;
    e.path = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return e;
    e.mode = st.st_mode & 07777;
    switch (st.st_mode & S_IFMT) {
    case S_IFLNK: {
        e.type = "link";
        char text[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), text, sizeof text);
        if (n > 0) e.target.assign(text, size_t(n));
        break;
    }
    case S_IFCHR: e.type = "char"; break;
    case S_IFBLK: e.type = "block"; break;
    case S_IFIFO: e.type = "fifo"; break;
    case S_IFSOCK: e.type = "socket"; break;
    case S_IFDIR: e.type = "folder"; break;
    default: e.type = "file"; e.size = st.st_size;
    }
    if (e.type == "char" || e.type == "block") {
        e.major = ::major(st.st_rdev);
        e.minor = ::minor(st.st_rdev);
    }
    return e;
}

std::string described(const Entry& e)
{
    char octal[16];
    std::snprintf(octal, sizeof octal, "%04o", e.mode);
    if (e.type == "missing") return "not there";
    if (e.type == "link") return "a symbolic link to " + e.target;
    if (e.type == "char" || e.type == "block")
        return std::string(e.type == "char" ? "a character" : "a block") + " device " + std::to_string(e.major) + ":" +
               std::to_string(e.minor) + " of mode " + octal;
    if (e.type == "file") return "a regular file of " + std::to_string(e.size) + " bytes";
    if (e.type == "fifo") return "a FIFO";
    if (e.type == "socket") return "a socket";
    return "a folder";
}

// The shell commands that make `now` what `was` was again.
std::string putBack(const Entry& was, const Entry& now)
{
    std::string out;
    if (now.type != "missing") out += std::string(now.type == "folder" ? "rm -r '" : "rm -f '") + was.path + "'";
    const auto then = [&out](const std::string& command) { out += (out.empty() ? "" : " && ") + command; };
    char octal[16];
    std::snprintf(octal, sizeof octal, "%o", was.mode);
    if (was.type == "link") then("ln -s '" + was.target + "' '" + was.path + "'");
    else if (was.type == "char" || was.type == "block")
        then(std::string("mknod -m ") + octal + " '" + was.path + "' " + (was.type == "char" ? "c " : "b ") +
             std::to_string(was.major) + " " + std::to_string(was.minor));
    else if (was.type == "fifo") then(std::string("mkfifo -m ") + octal + " '" + was.path + "'");
    else if (was.type == "folder") then(std::string("mkdir -m ") + octal + " '" + was.path + "'");
    else if (was.type == "file") then("restore '" + was.path + "' from a copy: its bytes were not noted");
    return out;
}

int record(const std::string& state, std::vector<std::string> paths)
{
    if (paths.empty()) paths.assign(std::begin(kWatched), std::end(kWatched));
    std::ofstream out(state, std::ios::trunc);
    for (const std::string& path : paths) {
        const Entry e = look(path);
        out << e.path << '\t' << e.type << '\t' << e.mode << '\t' << e.target << '\t' << e.major << '\t' << e.minor
            << '\t' << e.size << '\n';
    }
    out.close();
    if (!out) {
        std::cerr << "machine_guard: cannot write " << state << ": " << std::strerror(errno) << "\n";
        return 2;
    }
    return 0;
}

int check(const std::string& state)
{
    std::ifstream in(state);
    if (!in) {
        std::cerr << "machine_guard: cannot read " << state
                  << ": the guard's first step (record) did not run, so nothing can be compared\n";
        return 2;
    }
    int changed = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Entry was;
        std::string mode, major, minor, size;
        if (!std::getline(fields, was.path, '\t') || !std::getline(fields, was.type, '\t') ||
            !std::getline(fields, mode, '\t') || !std::getline(fields, was.target, '\t') ||
            !std::getline(fields, major, '\t') || !std::getline(fields, minor, '\t') || !std::getline(fields, size)) {
            std::cerr << "machine_guard: " << state << " holds a line it did not write: " << line << "\n";
            return 2;
        }
        was.mode = unsigned(std::stoul(mode));
        was.major = unsigned(std::stoul(major));
        was.minor = unsigned(std::stoul(minor));
        was.size = std::stoll(size);
        const Entry now = look(was.path);
        if (now == was) continue;
        ++changed;
        std::cout << was.path << " changed while the tests ran: it was " << described(was) << ", it is now "
                  << described(now) << ".\n  Put it back (as root): " << putBack(was, now) << "\n";
    }
    if (changed == 0) return 0;
    std::cout << changed << " file(s) of the machine changed: a test handed a program one of them to write or "
              << "remove. Put them back before anything else runs on this machine.\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "record") return record(args[1], {args.begin() + 2, args.end()});
    if (args.size() == 2 && args[0] == "check") return check(args[1]);
    std::cerr << "usage: machine_guard record STATE [PATH...] | machine_guard check STATE\n";
    return 2;
}
