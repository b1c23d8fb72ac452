// The input data dialog's decisions (TForm7): a working copy of the document's input data
// sets, one of them shown at a time, edited, added as a copy, deleted and stepped through;
// OK writes all of them back and selects the set shown.
//
// A set is a name and one value per declared input. The working copy always holds at
// least one set. Values are typed as numbers in the C locale and shown with the general
// 15-digit text; a text that is no number is refused and the value stays as it was.
#pragma once

#include "common/document.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav {

// The caption: "Edit Input data : " and the document's file name, or "Untitled".
std::string inputDataCaption(const Document& doc);

// The message shown when a value text is refused.
std::string invalidValueMessage(std::string_view text);

class InputDataEditor {
public:
    // The working copy of `doc`'s sets, showing the selected one (FormShow). A document
    // without a set (which a sound document never is) gets one with an empty name; every
    // row is given exactly one value per input.
    explicit InputDataEditor(const Document& doc);

    const std::vector<std::string>& inputNames() const { return inputs_; }
    int setCount() const { return int(names_.size()); }
    int shown() const { return shown_; }  // dspointer, 0-based

    // What displayDataset shows: "No. " and the set's number, its name, its values as text.
    std::string label() const;
    const std::string& name() const { return names_[size_t(shown_)]; }
    double value(int input) const { return rows_[size_t(shown_)][size_t(input)]; }
    std::string valueText(int input) const;
    bool canDelete() const { return setCount() > 1; }
    bool canGoBack() const { return shown_ > 0; }
    bool canGoForward() const { return shown_ < setCount() - 1; }

    // Row validation: stores the number in `text` as value `input` of the shown set.
    // False (nothing stored) when the text is not a number.
    bool setValue(int input, std::string_view text);

    // "New": the name box's text becomes the shown set's name; a copy of the shown set is
    // appended and shown.
    void newSet(std::string_view nameBox);
    // "Delete" (while canDelete): the shown set goes; the one after it is shown, or the new
    // last one when it was the last. The name box is not taken over.
    void deleteSet();
    // "<" and ">": the name box's text becomes the shown set's name; the set before or
    // after it is shown (nothing moves beyond the ends).
    void goBack(std::string_view nameBox);
    void goForward(std::string_view nameBox);

    // OK: the name box's text becomes the shown set's name; the document's sets are
    // replaced by the working copy, the shown set becomes the selected one, and the
    // document is marked changed with its change level at least 1.
    void apply(Document& doc, std::string_view nameBox);

private:
    std::vector<std::string> inputs_;
    std::vector<std::vector<double>> rows_;
    std::vector<std::string> names_;
    int shown_ = 0;
};

}  // namespace quav
