/*
 * Reads the update site from the settings, finds the installer links on the archive page, picks
 * the latest version, and builds what the update window shows; htmlToText separately reduces a
 * page to plain text. GetLatestVerString and htmlToText match on a lowercased copy and read from
 * the original at the same offsets, which works because lower changes only ASCII letters, byte for
 * byte, and keeps the length. evaluateUpdatePage runs GetLatestVerString and then parseVersionText
 * on its answer, so a missing page and a page without installers end the same way.
 */
#include "workbench/updatecheck.h"

#include "platform/commatext.h"
#include "platform/numfmt.h"
#include "platform/settings.h"

#include <array>
#include <cstdint>

namespace quav {

namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "12305" gives 1*1000000 + 2*10000 + 3*100 + 0*10 + 5 = 1020305; the text must already be five
// digits, as parseVersionText checks.
int digitsValue(std::string_view five)
{
    // ABCDD: one digit each for major, minor and release, two for the build.
    return (five[0] - '0') * 1000000 + (five[1] - '0') * 10000 + (five[2] - '0') * 100 + (five[3] - '0') * 10 +
           (five[4] - '0');
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

std::string updateSite(const std::string& settingsPath)
{
    platform::Settings store(settingsPath);
    std::string site(kDefaultUpdateSite);
    if (store.load()) {
        if (const auto v = store.readString("UpdateSite")) {
            const std::string l = lower(*v);
            // The scheme is matched on the lowercased text but the value is kept as typed; blanks,
            // quotes and angle brackets make the value fall back to the default.
            if ((startsWith(l, "https://") || startsWith(l, "http://")) && v->find_first_of(" \t\r\n\"<>") == std::string::npos)
                site = *v;
        }
    }
    // The site is either the default or a value starting with a scheme, so it is never empty and
    // back() is always valid.
    if (site.back() != '/') site += '/';
    return site;
}

std::optional<OfferedVersion> parseVersionText(std::string_view text)
{
    // Exactly 11 characters with the underscore at index 5, and digits everywhere else.
    if (text.size() != 11 || text[5] != '_') return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != 5 && !isDigit(text[i])) return std::nullopt;
    return OfferedVersion{digitsValue(text.substr(0, 5)), digitsValue(text.substr(6, 5))};
}

std::string GetLatestVerString(std::string_view page)
{
    const std::string text = lower(page);
    const std::string link = lower(std::string("<a href=\"") + std::string(kDownloadFolder) + std::string(kInstallerPrefix));
    std::string latest;
    int bestProgram = 0;
    int bestSolver = 0;
    size_t from = 0;
    while (true) {
        const size_t match = text.find(link, from);
        if (match == std::string::npos) break;
        const size_t start = match + link.size();
        // Looks only within the 100 characters after the prefix, so a ".zip" far down the page
        // does not join an unrelated link.
        const size_t zip = text.substr(start, 100).find(".zip");
        if (zip == std::string::npos) {
            // Moves one past this match, so the search can still find a later link.
            from = match + 1;
            continue;
        }
        from = start + zip;
        // Taken from the original page, with its case, at the offsets found in the lowercased
        // text.
        const std::string_view version = page.substr(start, zip);
        const auto offered = parseVersionText(version);
        if (!offered) continue;
        if (offered->program > bestProgram || offered->solver > bestSolver) {
            latest = std::string(version);
            bestProgram = offered->program;
            bestSolver = offered->solver;
        }
    }
    return latest;
}

std::string versionWithBuild(int n)
{
    // 1020305 gives 1, 102 % 100 = 2, 10203 % 100 = 3 and 5: "1.2.3(05)".
    return platform::format("%d.%d.%d(%02d)", n / 1000000, n / 10000 % 100, n / 100 % 100, n % 100);
}

UpdateView evaluateUpdatePage(const std::optional<std::string>& page, int program, int solver)
{
    UpdateView view;
    // No page gives an empty text, which parseVersionText refuses, so the window shows "Network
    // trouble" with both labels empty.
    view.latest = page ? GetLatestVerString(*page) : std::string();
    const auto offered = parseVersionText(view.latest);
    if (!offered) {
        view.message = "Sorry, try later";
        view.buttonCaption = "Network trouble";
        return view;
    }
    view.currentLabel = "Current Ver " + versionWithBuild(program) + ", Solver " + versionWithBuild(solver);
    view.latestLabel =
        "Latest available Ver " + versionWithBuild(offered->program) + ", Solver " + versionWithBuild(offered->solver);
    // Either number below the offered one enables the download, even when the other is newer than
    // offered.
    view.downloadEnabled = program < offered->program || solver < offered->solver;
    view.buttonCaption = view.downloadEnabled ? "Download now" : "This is the latest version.";
    return view;
}

std::string downloadAddress(std::string_view site, std::string_view latest)
{
    return std::string(site) + std::string(kDownloadFolder) + std::string(kInstallerPrefix) + std::string(latest) +
           ".zip";
}

namespace {

struct Entity {
    std::string_view name;
    std::string_view text;
};
constexpr auto kEntities = std::to_array<Entity>({
    {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "},
});

// UTF-8 of a code point; nothing for values that are no characters.
std::string utf8Of(uint32_t c)
{
    std::string out;
    // Zero, values beyond 0x10FFFF and surrogates give an empty string, so such an entity vanishes
    // from the text.
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        // 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

// The text of the entity at html[i] == '&' and its length; the "&" alone when unknown.
std::pair<std::string, size_t> entityAt(std::string_view html, size_t i)
{
    const size_t semi = html.find(';', i);
    // A semicolon more than 10 characters away leaves the "&" as it is, so a stray ampersand does
    // not swallow the text after it.
    if (semi == std::string_view::npos || semi - i > 10) return {"&", 1};
    const std::string_view name = html.substr(i + 1, semi - i - 1);
    if (!name.empty() && name[0] == '#') {
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        const std::string_view digits = name.substr(hex ? 2 : 1);
        uint32_t c = 0;
        for (const char d : digits) {
            const int v = isDigit(d) ? d - '0' : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10 : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
            // Stops before a value beyond 0x10FFFF can grow far enough to overflow uint32_t;
            // "&#233;" gives 233 and a length of 6.
            if (v < 0 || c > 0x10FFFF) return {"&", 1};
            c = c * (hex ? 16 : 10) + uint32_t(v);
        }
        // "&#;" and "&#x;" have no digits and stay a plain "&".
        if (digits.empty()) return {"&", 1};
        return {utf8Of(c), semi - i + 1};
    }
    for (const Entity& e : kEntities)
        if (e.name == name) return {std::string(e.text), semi - i + 1};
    return {"&", 1};
}

bool endsLine(std::string_view tag)
{
    static constexpr auto kBlocks = std::to_array<std::string_view>({
        "br", "p", "/p", "div", "/div", "li", "tr", "/tr", "h1", "h2", "h3", "h4", "h5", "h6", "/h1", "/h2", "/h3",
        "/h4", "/h5", "/h6", "ul", "/ul", "ol", "/ol", "table", "/table", "hr", "pre", "/pre",
    });
    for (const std::string_view b : kBlocks)
        if (tag == b) return true;
    return false;
}

}  // namespace

std::string htmlToText(std::string_view html)
{
    const std::string low = lower(html);
    std::string out;
    bool blank = false;  // a blank is pending before the next word
    const auto newline = [&out, &blank] {
        while (!out.empty() && out.back() == ' ') out.pop_back();
        if (!out.empty() && out.back() != '\n') out += '\n';
        blank = false;
    };
    size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            if (low.compare(i, 4, "<!--") == 0) {
                const size_t end = low.find("-->", i + 4);
                // An unclosed comment drops the rest of the page.
                i = end == std::string::npos ? html.size() : end + 3;
                continue;
            }
            const size_t close = low.find('>', i);
            // A "<" without a closing ">" ends the text there.
            if (close == std::string::npos) break;
            size_t n = i + 1;
            while (n < close && !platform::isBlank(low[n]) && low[n] != '>' && !(low[n] == '/' && n > i + 1)) ++n;
            const std::string tag = low.substr(i + 1, n - i - 1);
            i = close + 1;
            if (tag == "script" || tag == "style") {
                // Skips the contents up to the end of the closing tag, or to the end of the page
                // when there is none.
                const size_t end = low.find("</" + tag, i);
                const size_t after = end == std::string::npos ? std::string::npos : low.find('>', end);
                i = after == std::string::npos ? html.size() : after + 1;
                continue;
            }
            if (endsLine(tag)) newline();
            continue;
        }
        if (platform::isBlank(c)) {
            // A blank is pending only after text on the current line, so blanks at the start of a
            // line are dropped and runs of blanks become one.
            blank = !out.empty() && out.back() != '\n';
            ++i;
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        if (c == '&') {
            const auto [text, length] = entityAt(html, i);
            out += text;
            i += length;
        } else {
            out += c;
            ++i;
        }
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
    return out;
}

}  // namespace quav
