// Documents cut short: real documents cut at every line end and at bytes inside lines must
// either be refused, naming the record the file ends in, or load as exactly the document
// that the records before the cut make. None may load with a part of a record.
#include "document/loadsave.h"

#include "tests/document/sampledoc.h"
#include "tests/document/testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace quav;
using namespace quav::testing;

namespace {

const std::string kExamples = std::string(QUAV_SOURCE_DIR) + "/examples/";
const std::string kData = std::string(QUAV_TEST_DATA) + "/document/";

// The lines of `text` as the reader splits them, each with its line end.
std::vector<std::string> linesWithEnds(const std::string& text)
{
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find_first_of("\r\n", begin);
        if (end == std::string::npos)
            end = text.size();
        else
            end += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        lines.push_back(text.substr(begin, end - begin));
        begin = end;
    }
    return lines;
}

std::string trimmed(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// A record of a document written by the writer: its keyword and its lines [first, end).
struct Record {
    std::string keyword;
    size_t first = 0;
    size_t end = 0;
};

std::vector<Record> recordsOf(const std::vector<std::string>& lines)
{
    std::vector<Record> records;
    for (size_t i = 0; i < lines.size();) {
        const std::string key = trimmed(lines[i]);
        Record r{key.substr(0, key.find(' ')), i, i + 1};
        if (key.find(' ') == std::string::npos) {  // a block, up to its "$END"
            while (r.end < lines.size() && trimmed(lines[r.end++]) != "$END") {
            }
        }
        records.push_back(r);
        i = r.end;
    }
    return records;
}

// `full` as the records before record `from` make it: the optional records that follow
// "$ASSUME" are left at their reset values.
Document withoutRecordsFrom(Document full, const std::vector<Record>& records, size_t from)
{
    for (size_t r = from; r < records.size(); ++r) {
        const std::string& k = records[r].keyword;
        if (k == "$GRAPH")
            full.ga.clear();
        else if (k == "$SEG_POINT")
            full.P.clear(), full.nGroup = 0;
        else if (k == "$SEG_LINE")
            full.S.clear();
        else if (k == "$SEG_PATH")
            full.O.clear();
        else if (k == "$GRID_POINT")
            full.GP.clear(), full.mesh_phase = 1;
        else if (k == "$CELL_TRIANGLE")
            full.CT.clear();
        else if (k == "$INTEGRAL1")
            full.Integ1.clear();
        else if (k == "$INTEGRAL2")
            full.Integ2.clear();
        else
            ADD_FAILURE() << k << " is not an optional record of the writer";
    }
    return full;
}

class CutDocument : public ::testing::Test {
protected:
    // Loads `text` over a copy of the sample document; the result, with the report.
    int load(const std::string& text, Document& doc, LoadReport& report)
    {
        writeBytes(tmp.file("cut.QVS"), text);
        doc = sample;
        sink.messages.clear();
        return loadfile(doc, tmp.dir(), "cut.QVS", &report);
    }

    // A cut that must be refused: 99, the record it ends inside named (when `keyword` is
    // given), the open document untouched. The reason the load gives.
    std::string expectRefused(const std::string& text, const std::string& keyword, const std::string& where)
    {
        Document doc;
        LoadReport report;
        EXPECT_EQ(load(text, doc, report), LoadReadError) << where;
        if (!keyword.empty()) {
            EXPECT_NE(report.fault.find("cut short: the file ends inside its \"" + keyword + "\" record"),
                      std::string::npos)
                << where << ": " << report.fault;
        }
        EXPECT_NE(report.fault, "") << where;
        expectSameStored(doc, sample);
        return report.fault;
    }

    // Cuts the document `text` at every line end and at a sample of bytes inside lines.
    void cutEverywhere(const std::string& name, const std::string& text)
    {
        const std::vector<std::string> lines = linesWithEnds(text);
        const std::vector<Record> records = recordsOf(lines);
        Document full;
        LoadReport report;
        ASSERT_EQ(load(text, full, report), LoadOk) << name;
        const auto assume =
            std::find_if(records.begin(), records.end(), [](const Record& r) { return r.keyword == "$ASSUME"; });
        ASSERT_NE(assume, records.end()) << name;
        const bool triangles = full.g.PARMX > 0 && full.g.PARMY > 0;

        size_t length = 0;  // of the first k lines
        for (size_t k = 0; k <= lines.size(); length += k < lines.size() ? lines[k].size() : 0, ++k) {
            const std::string prefix = text.substr(0, length);
            const std::string where = name + " cut after line " + std::to_string(k);
            const auto inside =
                std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.first < k && k < r.end; });
            if (k == 0) {
                Document doc;
                EXPECT_EQ(load(prefix, doc, report), LoadEmpty);
            } else if (inside != records.end()) {
                expectRefused(prefix, inside->keyword, where);
            } else if (k < assume->end) {
                EXPECT_NE(expectRefused(prefix, "", where).find("ends before its \"$ASSUME\" record"),
                          std::string::npos)
                    << where;
            } else {
                const size_t from =
                    size_t(std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.first >= k; }) -
                           records.begin());
                Document expected = withoutRecordsFrom(full, records, from);
                Document doc;
                const int result = load(prefix, doc, report);
                const bool pointsWithoutSegments = std::any_of(expected.P.begin(), expected.P.end(),
                                                               [](const RPoint& p) { return !p.segs.empty(); }) &&
                                                   expected.S.empty();
                if (pointsWithoutSegments) {
                    EXPECT_EQ(result, LoadReadError) << where;
                    expectSameStored(doc, sample);
                    continue;
                }
                ASSERT_EQ(result, LoadOk) << where << ": " << report.fault;
                if (triangles && !expected.GP.empty() && expected.CT.empty()) {
                    // Grid points without their triangles: the mesh is dropped, and its tables.
                    EXPECT_EQ(report.meshDropped, "the mesh has grid points but no triangles") << where;
                    expected.GP.clear();
                    expected.mesh_phase = 1;
                    expected.Integ1.clear();
                    expected.Integ2.clear();
                } else {
                    EXPECT_EQ(report.meshDropped, "") << where;
                }
                expectSameStored(doc, expected);
            }
        }

        // Inside a line (after its first character, in its middle, before its last one):
        // refused. A cut that takes only the line end away is a cut at the line's end.
        size_t lineStart = 0;
        for (const std::string& line : lines) {
            const size_t content =
                line.find_first_of("\r\n") == std::string::npos ? line.size() : line.find_first_of("\r\n");
            for (const size_t at : {size_t(1), content / 2, content - 1})
                if (at > 0 && at < content)
                    expectRefused(text.substr(0, lineStart + at), "",
                                  name + " cut at byte " + std::to_string(lineStart + at));
            lineStart += line.size();
        }
    }

    TempFolder tmp;
    RecordingSink sink;
    const Document sample = sampleDocument();  // the open document every cut is loaded over
};

}  // namespace

// The reproducer: the heat example cut inside its "$GRID_POINT" block once loaded with 13
// of its 21 grid points and ran with them.
TEST_F(CutDocument, TheHeatExampleCutInsideItsGridIsRefused)
{
    const std::string text = readBytes(kExamples + "heat1d.QVS");
    const size_t cut = text.find("$GRID_POINT") + 1000;
    ASSERT_LT(cut, text.find("$CELL_TRIANGLE"));
    expectRefused(text.substr(0, text.rfind('\n', cut) + 1), "$GRID_POINT", "heat1d.QVS cut inside its grid");
}

TEST_F(CutDocument, RealDocumentsCutAnywhereAreRefusedOrLoadWholeRecords)
{
    for (const auto& entry : std::filesystem::directory_iterator(kExamples))
        if (entry.path().extension() == ".QVS")
            cutEverywhere(entry.path().filename().string(), readBytes(entry.path()));
    cutEverywhere("sample.QVS", readBytes(kData + "sample.QVS"));
}

// A file that ends between the records that follow "$ASSUME" is a document without them;
// one that ends before "$ASSUME", or inside any record, is not a document.
TEST_F(CutDocument, TheLastRequiredRecordAndTheEndOfEveryBlock)
{
    const std::string head = "$QUAV 2040200\r\n$LMAX 7\r\n";
    expectRefused(head, "", "no script blocks");
    expectRefused(head + "$DOMAIN\r\n$END\r\n$INITIAL\r\n$END\r\n", "", "no ASSUME block");
    expectRefused(head + "$ASSUME\r\nu = 1\r\n", "$ASSUME", "ASSUME without its end");
    expectRefused(head + "$ASSUME\r\n$END\r\n$SEG_POINT\r\n", "$SEG_POINT", "an empty block without its end");
    expectRefused(head + "$ASSUME\r\n$END\r\n$UNKNOWN\r\n1\r\n", "$UNKNOWN", "an unknown block without its end");

    Document doc;
    LoadReport report;
    ASSERT_EQ(load(head + "$ASSUME\r\nu = 1\r\n$END", doc, report), LoadOk);  // the last line needs no line end
    EXPECT_EQ(doc.pages[Assume], std::vector<std::string>{"u = 1"});
    EXPECT_EQ(doc.g.LMAX, 7);
    // A block with a stray "$END" inside ends there: the rest is read as records.
    ASSERT_EQ(load(head + "$ASSUME\r\n$END\r\n$DOMAIN\r\n$END\r\n$LMAX 9\r\n", doc, report), LoadOk);
    EXPECT_EQ(doc.g.LMAX, 9);
}

// The document as the older format writes it, record by record, cut at every line end:
// whole records load, a record the file ends inside is refused and named.
TEST_F(CutDocument, OlderDocumentsCutInsideARecordAreRefused)
{
    const std::vector<std::vector<std::string>> records = {
        {"$VERSION 10607"},
        {"$TITLE", "Heat conduction along a rod"},
        {"$REMSTART", "a comment", "$REMEND"},
        {"$LMAX 30"},
        {"$VARATTR 1", "U, 1.0E-4"},
        {"$SUBVATTR 1", "FLUX"},
        {"$INPATTR 2", "K", "Q"},
        {"$INPDATA 2, 2", "base case", "hot case", "1.0, 2.0", "0.0, 5.0"},
        {"$DIVX", "2, 0.0", "10, 0.5", "10, 1.0"},
        {"$INITIAL", "U = 0", "$END"},
        {"$DOMAIN", "%EQU: U[T] - K*U[2] - Q", "$END"},
        {"$BCL", "%EQU: U", "$END"},
        {"$GRAPH 1", "0, 1, Temperature", "0, 0.0, U, U axis", "1, 110, 0.0, 0.2, 5, 0, 0.1, 1.0, 0.0", "1", "0.25",
         "1, 11, 0.0, 0.1, 5, 0, 0.05, 0.5, 0.0"},
        {"$PARMT 1, T"},
        {"$PARMX 1, X"},
    };
    std::string text;
    for (const auto& record : records) {
        for (size_t line = 1; line < record.size(); ++line) {
            std::string cut = text;
            for (size_t k = 0; k < line; ++k) cut += record[k] + "\r\n";
            expectRefused(cut, record[0].substr(0, record[0].find(' ')),
                          record[0] + " cut after line " + std::to_string(line));
        }
        for (const std::string& line : record) text += line + "\r\n";
        Document doc;
        LoadReport report;
        EXPECT_EQ(load(text, doc, report), LoadOk) << "after " << record[0] << ": " << report.fault;
    }
}

TEST_F(CutDocument, Qvs2datSaysWhichRecordWasCut)
{
    const std::string text = readBytes(kExamples + "heat1d.QVS");
    writeBytes(tmp.file("trunc.QVS"), text.substr(0, text.find("$CELL_TRIANGLE") - 300));
    EXPECT_EQ(qvs2dat({tmp.file("trunc.QVS"), tmp.file("t.DAT")}, tmp.file("err")), 1);
    const std::string err = readBytes(tmp.file("err"));
    EXPECT_NE(err.find("result code 99"), std::string::npos) << err;
    EXPECT_NE(err.find("The document is cut short: the file ends inside its \"$GRID_POINT\" record."),
              std::string::npos)
        << err;
    EXPECT_FALSE(std::filesystem::exists(tmp.file("t.DAT")));
}
