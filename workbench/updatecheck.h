// The update check: which installer archives the maker's archive page offers, which of
// them is the latest, and what the update window shows about it.
//
// The page is read as text, never rendered. An installer archive is a link
// <a href="Resources/QUAV2_W7_Setup_ABCDD_EFGHH.zip"> (matched without regard to case):
// ABC are the program's major, minor and release digits and DD its build, EFG and HH the
// same of the solver library. A link whose version text is not exactly five digits, an
// underscore and five digits, or that has no ".zip" within 100 characters, is not an
// installer and is passed over. Of the installers, a link becomes the latest when its
// program number or its solver number is above the latest so far (so when one link is
// newer only in the program and a later one only in the solver, the later one wins).
//
// The site (scheme and host, and a folder when the site lives below one) is a setting:
// "UpdateSite" in the per-user store, a string value; the paths on it are fixed. Only
// http and https addresses are used. "Download now" hands the archive's address to the
// user's browser; the program itself never downloads or runs anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quav {

inline constexpr std::string_view kDefaultUpdateSite = "https://quav.example.org/";
inline constexpr std::string_view kArchivePage = "archive.html";
inline constexpr std::string_view kDownloadFolder = "Resources/";
inline constexpr std::string_view kReleaseNotePage = "quav_release_note.html";
inline constexpr std::string_view kInstallerPrefix = "QUAV2_W7_Setup_";

// The site of the update check: "UpdateSite" of the store at `settingsPath` when it is
// an http or https address, else the default; always ending with "/".
std::string updateSite(const std::string& settingsPath);

// The program and solver numbers of a version text "ABCDD_EFGHH"; nullopt for any other
// text.
struct OfferedVersion {
    int program = 0;  // major*1000000 + minor*10000 + release*100 + build
    int solver = 0;
};
std::optional<OfferedVersion> parseVersionText(std::string_view text);

// The latest version text on the archive page `page`; empty when it offers none.
std::string GetLatestVerString(std::string_view page);

// "%d.%d.%d(%02d)" of a version number.
std::string versionWithBuild(int number);

// What the update window shows once the check is over.
struct UpdateView {
    std::string currentLabel;   // Label1
    std::string latestLabel;    // Label2
    std::string buttonCaption;  // SpeedButton1
    bool downloadEnabled = false;
    std::string message;        // shown in a message box first; empty: none
    std::string latest;         // the latest version text; empty when none
};

// The outcome of a check: `page` is the archive page's text, nullopt when it could not
// be read; `program` and `solver` are the running program's and solver library's numbers.
UpdateView evaluateUpdatePage(const std::optional<std::string>& page, int program, int solver);

// The address "Download now" hands to the browser.
std::string downloadAddress(std::string_view site, std::string_view latest);

// A page's text without its markup: scripts, styles and comments dropped, tags removed
// (block tags and <br> end a line), the common character entities decoded, blanks
// collapsed. For showing release notes as plain text.
std::string htmlToText(std::string_view html);

}  // namespace quav
