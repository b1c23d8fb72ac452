// Documents of the older line format, whose first line is "$VERSION" and a number.
#pragma once

#include "common/document.h"
#include "document/docfile.h"

namespace quav {

// Converts the rest of an older-format file into `doc`, `version` being the number of
// its "$VERSION" line and `reader` standing on the line after it. Returns 0 (converted),
// 4 (version below 10600), 5 (version 20000 or more) or 7 (a keyword the format does not
// know; "File format ERROR" was shown). Throws DocumentFormatError for a malformed line.
// `doc` is the loader's fresh document: the loader keeps it only on result 0.
int convertOlderDocument(Document& doc, DocReader& reader, int version);

}  // namespace quav
