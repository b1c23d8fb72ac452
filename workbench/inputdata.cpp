/*
 * Keeps a working copy of the document's input data sets. rows_ holds one value vector per set,
 * names_ one name per set, and shown_ the index of the set in view. New, the arrow steps and OK
 * first store the name box's text into the shown set, so a typed name survives the move. Only
 * apply writes rows, names and the selected index back to the document.
 */
#include "workbench/inputdata.h"

#include "platform/numfmt.h"
#include "workbench/numtext.h"
#include "workbench/windowstate.h"

#include <algorithm>

namespace quav {

std::string inputDataCaption(const Document& doc)
{
    return std::string("Edit Input data : ") + (doc.g.named ? doc.g.name : "Untitled");
}

std::string invalidValueMessage(std::string_view text)
{
    return "'" + std::string(text) + "' is not a valid floating point value.";
}

// An empty row list gets one row. names_ is then sized to the row count, and each row is padded
// with 0 or cut to the number of inputs in vnam[2]. The selected set is clamped into range: a
// stored 5 with 3 sets shows index 2.
InputDataEditor::InputDataEditor(const Document& doc)
    : inputs_(doc.vnam[2]), rows_(doc.ncv.rows), names_(doc.ncv.header)
{
    if (rows_.empty()) rows_.emplace_back();
    names_.resize(rows_.size());
    for (std::vector<double>& row : rows_) row.resize(inputs_.size(), 0.0);
    shown_ = std::clamp(doc.ncv.selectedSet, 0, setCount() - 1);
}

std::string InputDataEditor::label() const
{
    return "No. " + std::to_string(shown_ + 1);
}

std::string InputDataEditor::valueText(int input) const
{
    return floatToStr(value(input));
}

bool InputDataEditor::setValue(int input, std::string_view text)
{
    // An input index outside the declared inputs is refused just like text that is not a number.
    if (input < 0 || size_t(input) >= inputs_.size()) return false;
    const std::optional<double> v = platform::parseDouble(text);
    if (!v) return false;
    rows_[size_t(shown_)][size_t(input)] = *v;
    return true;
}

void InputDataEditor::newSet(std::string_view nameBox)
{
    // The name is stored before the copy is made, so the copy carries the name just typed.
    names_[size_t(shown_)] = std::string(nameBox);
    rows_.push_back(rows_[size_t(shown_)]);
    names_.push_back(names_[size_t(shown_)]);
    shown_ = setCount() - 1;
}

void InputDataEditor::deleteSet()
{
    if (!canDelete()) return;
    rows_.erase(rows_.begin() + shown_);
    names_.erase(names_.begin() + shown_);
    // Erasing index 2 of 3 sets gives min(2, 1) = 1, the new last set; otherwise shown_ is
    // unchanged and now shows the set that followed.
    shown_ = std::min(shown_, setCount() - 1);
}

void InputDataEditor::goBack(std::string_view nameBox)
{
    names_[size_t(shown_)] = std::string(nameBox);
    if (canGoBack()) --shown_;
}

void InputDataEditor::goForward(std::string_view nameBox)
{
    names_[size_t(shown_)] = std::string(nameBox);
    if (canGoForward()) ++shown_;
}

void InputDataEditor::apply(Document& doc, std::string_view nameBox)
{
    names_[size_t(shown_)] = std::string(nameBox);
    doc.ncv.rows = rows_;
    doc.ncv.header = names_;
    doc.ncv.selectedSet = shown_;
    markDataChanged(doc);
}

}  // namespace quav
