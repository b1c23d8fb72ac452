// The file dialogs of the document commands, as the commands see them: a path chosen by
// the user, or nothing when the dialog was cancelled. The window implements them with
// the platform's dialogs; tests answer from a script.
#pragma once

#include <optional>
#include <string>

namespace quav {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // The open dialog for documents (Open, Import Equation, Import Mesh): an existing
    // document file.
    virtual std::optional<std::string> openDocument() = 0;

    // The save dialog for documents (Save As). `proposal` presets its folder and file
    // name; without one the dialog keeps those of its previous use. It asks before
    // overwriting a file.
    virtual std::optional<std::string> saveDocument(const std::optional<std::string>& proposal) = 0;

    // The save dialog for job files (Export Temporary file, "*.DAT"), likewise.
    virtual std::optional<std::string> saveJobFile(const std::optional<std::string>& proposal) = 0;
};

}  // namespace quav
