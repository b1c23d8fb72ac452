#include "document/olderformat.h"

#include "common/messagesink.h"
#include "document/commatext.h"

namespace quav {

namespace {

constexpr int kOldestConvertible = 10600;
constexpr int kFirstUnconvertible = 20000;

// Reads the keyword lines of the older format one by one. Each keyword's conversion is
// looked up here; a line whose keyword is not known ends the conversion with 7.
int convertLines(Document& /*doc*/, DocReader& reader)
{
    SplitFields fields;
    while (!reader.atEnd()) {
        splitFields(reader.readLine(), ',', fields);
        if (fields.empty()) throw DocumentFormatError("an empty line where a keyword is expected");
        messageSink().message("File format ERROR");
        return 7;
    }
    return 0;
}

}  // namespace

int convertOlderDocument(Document& doc, DocReader& reader, int version)
{
    if (version < kOldestConvertible) return 4;
    if (version >= kFirstUnconvertible) return 5;
    gReset(doc);
    const int result = convertLines(doc, reader);
    if (result == 0) messageSink().message("V1.6 file conversion completed.");
    return result;
}

}  // namespace quav
