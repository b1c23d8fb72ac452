// A text file cut into parts of a few megabytes at line starts, for the program's own
// text viewer: a result text of a long run is hundreds of megabytes, which a text
// widget takes a minute and gigabytes to lay out, so the viewer shows one part at a time.
//
// textParts reads the file once, a piece at a time, and keeps per part its byte range
// and the numbers of its lines; partText reads one part back as the viewer shows it.
// Lines end at LF, CR LF or CR, and a line end after the last line adds no empty line
// (platform::splitLines). The file is read in the ANSI code page as a whole: UTF-8 when
// all of it is valid UTF-8 (a leading byte-order mark dropped), else Windows-1252.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quav {

// The size a part grows to before the next line starts a new one.
inline constexpr std::uint64_t kTextPartBytes = std::uint64_t(4) << 20;

struct TextParts {
    struct Part {
        std::uint64_t begin = 0, end = 0;  // byte range in the file, from a line start
        std::uint64_t firstLine = 0;       // 0-based number of its first line
        std::uint64_t lines = 0;
    };
    std::vector<Part> parts;  // at least one; an empty file has one empty part
    std::uint64_t lines = 0;
    bool utf8 = true;  // else Windows-1252
    bool byteOrderMark = false;
};

// The parts of the file at `path` of about `partBytes` bytes each (a part holds at least
// one line); nullopt when the file cannot be read.
std::optional<TextParts> textParts(const std::string& path, std::uint64_t partBytes = kTextPartBytes);

// Part `k` of `parts` as UTF-8 text, its lines joined by LF without a line end after the
// last; nullopt when the file cannot be read.
std::optional<std::string> partText(const std::string& path, const TextParts& parts, size_t k);

}  // namespace quav
