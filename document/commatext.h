// The document reader's two ways of cutting a line of a document file into fields
// (platform/commatext.h): comma-text splitting and keyword splitting, both of the line
// without its leading and trailing blanks, so a comma before trailing blanks still adds
// an empty last field.
#pragma once

#include "platform/commatext.h"

#include <string>
#include <string_view>
#include <vector>

namespace quav {

using platform::DQuotedStr;
using platform::isBlank;
using platform::SplitFields;
using platform::trimBlanks;
using platform::trimRightBlanks;

// Splits `line` without its leading and trailing blanks with `delimiter` ',' (comma text)
// or ' ' (keyword splitting) into `out`.
inline void splitFields(std::string_view line, char delimiter, SplitFields& out)
{
    platform::splitText(trimBlanks(line), delimiter, out);
}

// Comma-text splitting of a row into separate strings.
inline std::vector<std::string> commaTextSplit(std::string_view line)
{
    std::vector<std::string> fields;
    platform::splitText(trimBlanks(line), ',', fields);
    return fields;
}
// Keyword splitting of a keyword line into separate strings.
inline std::vector<std::string> keywordSplit(std::string_view line)
{
    std::vector<std::string> fields;
    platform::splitText(trimBlanks(line), ' ', fields);
    return fields;
}

}  // namespace quav
