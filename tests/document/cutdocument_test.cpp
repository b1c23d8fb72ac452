// Documents cut short: real documents cut at every line end and at bytes inside lines must
// either be refused, naming the record the file ends in, or load as exactly the document
// that the records before the cut make. None may load with a part of a block; a file
// that ends cleanly between two records is a document of the records it holds.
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
    bool block = false;
};

std::vector<Record> recordsOf(const std::vector<std::string>& lines)
{
    std::vector<Record> records;
    for (size_t i = 0; i < lines.size();) {
        const std::string key = trimmed(lines[i]);
        Record r{key.substr(0, key.find(' ')), i, i + 1, key.find(' ') == std::string::npos};
        if (r.block) {  // up to its "$END"
            while (r.end < lines.size() && trimmed(lines[r.end++]) != "$END") {
            }
        }
        records.push_back(r);
        i = r.end;
    }
    return records;
}

// `full` as the records before record `from` make it: every value of a record left out
// is that of `blank`, the document of a file holding only its "$QUAV" record.
Document withoutRecordsFrom(Document full, const Document& blank, const std::vector<Record>& records, size_t from)
{
    struct IntRecord { const char* keyword; int RControlData::*field; };
    struct RealRecord { const char* keyword; double RControlData::*field; };
    static constexpr IntRecord kInts[] = {
        {"$RESTART", &RControlData::RESTART}, {"$MESHTYPE", &RControlData::MESHTYPE},
        {"$METHOD", &RControlData::METHOD},   {"$LMAX", &RControlData::LMAX},
        {"$IPRT", &RControlData::IPRT},       {"$IPRN", &RControlData::IPRN},
        {"$IFIL", &RControlData::IFIL},
    };
    static constexpr RealRecord kReals[] = {
        {"$DELT", &RControlData::DELT},   {"$TSTART", &RControlData::TSTART}, {"$TEND", &RControlData::TEND},
        {"$TGRID_A", &RControlData::TGRID_A}, {"$DELP", &RControlData::DELP}, {"$OMEGA", &RControlData::OMEGA},
        {"$ALPHA", &RControlData::ALPHA}, {"$EPS", &RControlData::EPS},     {"$EPSDIF", &RControlData::EPSDIF},
    };
    const auto coordinate = [&](int RControlData::*flag, size_t name) {
        full.g.*flag = blank.g.*flag;
        full.coordName[name] = blank.coordName[name];
    };
    const auto names = [&](size_t list) { full.vnam[list] = blank.vnam[list]; };
    for (size_t r = from; r < records.size(); ++r) {
        const std::string& k = records[r].keyword;
        const auto i =
            std::find_if(std::begin(kInts), std::end(kInts), [&](const IntRecord& e) { return k == e.keyword; });
        const auto d =
            std::find_if(std::begin(kReals), std::end(kReals), [&](const RealRecord& e) { return k == e.keyword; });
        if (i != std::end(kInts))
            full.g.*i->field = blank.g.*i->field;
        else if (d != std::end(kReals))
            full.g.*d->field = blank.g.*d->field;
        else if (k == "$AUTODELT")
            full.g.autoStep = blank.g.autoStep, full.g.AUTODELT = blank.g.AUTODELT;
        else if (k == "$PARMX")
            coordinate(&RControlData::PARMX, 1);
        else if (k == "$PARMY")
            coordinate(&RControlData::PARMY, 2);
        else if (k == "$PARMT")
            coordinate(&RControlData::PARMT, 0);
        else if (k == "$TGRID_B")
            full.g.TGRID_B = blank.g.TGRID_B;
        else if (k == "$VARATTR")
            names(0), full.nv[0] = blank.nv[0];
        else if (k == "$SUBVATTR")
            names(1), full.nv[1] = blank.nv[1];
        else if (k == "$INPATTR")
            names(2), full.ncv.inputs = blank.ncv.inputs;
        else if (k == "$INPDATA")
            full.ncv.rows = blank.ncv.rows, full.ncv.header = blank.ncv.header,
            full.ncv.selectedSet = blank.ncv.selectedSet;
        else if (k == "$TEMPATTR")
            names(3), full.nv[2] = blank.nv[2];
        else if (k == "$DOMAIN")
            full.pages[Equation].clear();
        else if (k == "$INITIAL")
            full.pages[Initial].clear();
        else if (k == "$SUBVAR")
            full.pages[SubVariable].clear();
        else if (k == "$ASSUME")
            full.pages[Assume].clear();
        else if (k == "$GRAPH")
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
            ADD_FAILURE() << k << " is not a record of the writer";
    }
    // Every data set holds one value per input, whichever records came.
    for (auto& row : full.ncv.rows) row.resize(size_t(full.ncv.inputs), 0.0);
    full.ncv.header.resize(full.ncv.rows.size());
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
        Document full, blank;
        LoadReport report;
        ASSERT_EQ(load(text, full, report), LoadOk) << name;
        ASSERT_EQ(load(lines.front(), blank, report), LoadOk) << name;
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
            } else {
                const size_t from =
                    size_t(std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.first >= k; }) -
                           records.begin());
                Document expected = withoutRecordsFrom(full, blank, records, from);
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
        // inside a block, refused. The last line of a file needs no line end, so a cut in
        // the line of a one-line record leaves a shorter line, read as the same text with
        // its line end would be. A cut that takes only the line end away is a cut at the
        // line's end.
        size_t lineStart = 0;
        for (size_t k = 0; k < lines.size(); lineStart += lines[k].size(), ++k) {
            const std::string& line = lines[k];
            const bool inBlock =
                std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.first <= k && k < r.end; })
                    ->block;
            const size_t content =
                line.find_first_of("\r\n") == std::string::npos ? line.size() : line.find_first_of("\r\n");
            for (const size_t at : {size_t(1), content / 2, content - 1}) {
                if (at == 0 || at >= content) continue;
                const std::string prefix = text.substr(0, lineStart + at);
                const std::string where = name + " cut at byte " + std::to_string(lineStart + at);
                if (inBlock) {
                    expectRefused(prefix, "", where);
                    continue;
                }
                Document cut, ended;
                LoadReport ignored;
                EXPECT_EQ(load(prefix, cut, report), load(prefix + "\r\n", ended, ignored)) << where;
                expectSameStored(cut, ended);
            }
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

// A file that ends between two records is a document of the records it holds, however
// few (short documents are written by hand and by scripts); one that ends inside a block
// is not a document.
TEST_F(CutDocument, EveryBlockMustEndButRecordsMayBeLeftOut)
{
    const std::string head = "$QUAV 2040200\r\n$LMAX 7\r\n";
    expectRefused(head + "$ASSUME\r\nu = 1\r\n", "$ASSUME", "ASSUME without its end");
    expectRefused(head + "$DOMAIN\r\n", "$DOMAIN", "an empty block without its end");
    expectRefused(head + "$ASSUME\r\n$END\r\n$SEG_POINT\r\n", "$SEG_POINT", "a figure block without its end");
    expectRefused(head + "$ASSUME\r\n$END\r\n$UNKNOWN\r\n1\r\n", "$UNKNOWN", "an unknown block without its end");

    const struct {
        const char* name;
        std::string text;
        int LMAX, MISES;
        std::vector<std::string> assume;
    } whole[] = {
        {"the highest version alone", "$QUAV 2049999\r\n", 100, 1, {}},
        {"the first record without its line end", "$QUAV 2040200", 100, 1, {}},
        {"a setting", head, 7, 1, {}},
        {"a setting the writer never writes", "$QUAV 2040200\r\n$MISES 0\r\n", 100, 0, {}},
        {"scripts without ASSUME", head + "$DOMAIN\r\n$END\r\n$INITIAL\r\n$END\r\n", 7, 1, {}},
        {"the last line without its line end", head + "$ASSUME\r\nu = 1\r\n$END", 7, 1, {"u = 1"}},
        // A block with a stray "$END" inside ends there: the rest is read as records.
        {"a stray end", head + "$ASSUME\r\n$END\r\n$DOMAIN\r\n$END\r\n$LMAX 9\r\n", 9, 1, {}},
    };
    for (const auto& c : whole) {
        Document doc;
        LoadReport report;
        ASSERT_EQ(load(c.text, doc, report), LoadOk) << c.name << ": " << report.fault;
        EXPECT_EQ(doc.g.LMAX, c.LMAX) << c.name;
        EXPECT_EQ(doc.g.MISES, c.MISES) << c.name;
        EXPECT_EQ(doc.pages[Assume], c.assume) << c.name;
        EXPECT_EQ(doc.pages[Equation], std::vector<std::string>{}) << c.name;
        EXPECT_EQ(doc.g.TEND, 1000.0) << c.name;  // the blank document's values for the rest
    }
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
