// The system clipboard in text form, for the script pages' commands.
#pragma once

#include "workbench/scriptediting.h"

namespace quav::ui {

class QtClipboard : public TextClipboard {
public:
    std::optional<std::string> text() const override;
    void setText(const std::string& text) override;
    // The clipboard reports at least one format.
    bool hasFormats() const;
};

}  // namespace quav::ui
