/*
 * Drives TEquationCompile over small pages of statements and checks what it leaves in the
 * Document: the byte code per group, the constants pool and the local-variable table, along with
 * its listing, messages and error counts. pageDocument builds one problem whose variable lists
 * decide which names each group may assign. runWithX executes a group's code on the test Machine
 * with x set, so branches are checked by their results rather than only by bytes.
 * RecordingProgress captures what the compiler reports through Progress, which the tests require
 * to match its own compileLog.
 */
#include "equations/compiler.h"

#include "equations/bytecode.h"
#include "machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quav;
using quav::testing::disassemble;
using quav::testing::Machine;
using Lines = std::vector<std::string>;

namespace {

// A problem in t and x with state variables u, w, sub variable s, input k, temporary q.
Document pageDocument()
{
    Document doc;
    // Turning on t and x makes both names parameters, which the Messages cases show cannot be
    // assigned.
    doc.g.PARMT = 1;
    doc.g.PARMX = 1;
    doc.vnam[0] = {"u", "w"};
    doc.vnam[1] = {"s"};
    doc.vnam[2] = {"k"};
    doc.vnam[3] = {"q"};
    // Only the first three lists get counts; the temporary list has none set here.
    doc.nv[0] = 2;
    doc.nv[1] = 1;
    doc.nv[2] = 1;
    doc.ncv.inputs = 1;
    return doc;
}

// Keeps every report in order, so it can be compared with the compiler's own log and positions.
struct RecordingProgress : Progress {
    std::vector<int> positions;
    std::vector<std::string> lines;
    void position(int p) override { positions.push_back(p); }
    void logLine(std::string_view line) override { lines.emplace_back(line); }
};

// Runs group `group` of `doc` with x set; the machine must end with an empty stack.
Machine runWithX(const Document& doc, int group, double x)
{
    Machine m;
    m.x = x;
    // The code indexes the constants pool the compiler filled, so both come from the same
    // document; on failure the machine's fault text is shown.
    EXPECT_TRUE(m.run(doc.equcode[std::size_t(group)], doc.ncv.constants)) << m.fault;
    // An empty stack after the run shows that each statement's code is balanced.
    EXPECT_TRUE(m.stack.empty());
    return m;
}

}  // namespace

TEST(Statements, HandCompiledConditional)
{
    Document doc = pageDocument();
    TEquationCompile ec(doc);
    ec.compile({"%IF: x > 0.5", "  V = 1", "%ELSE", "  V = 2", "%ENDIF"}, Assume);
    EXPECT_EQ(ec.errCount, 0);
    EXPECT_EQ(ec.wrnCount, 0);
    // The exact bytes pin the encoding of a conditional, and the constants are pooled in the order
    // they first appear: 0.5, 1, 2.
    EXPECT_EQ(doc.equcode[Assume], (std::vector<int8_t>{16, -1, 14, -2, 37, 103, -8, 14, -3, 121,
                                                        18, -2, 101, -6, 14, -4, 121, 18, -2}));
    EXPECT_EQ(doc.ncv.constants, (std::vector<double>{0.5, 1, 2}));
    ASSERT_EQ(doc.vt.size(), 1u);
    EXPECT_EQ(doc.vt[0].name, "V");
    EXPECT_EQ(doc.vt[0].kind, Assume);
    // Each listing entry holds the statement number, a six-digit code offset and the text indented
    // by two; the page ends with an empty entry.
    EXPECT_EQ(ec.symbolList, (Lines{"     1@000001:  %IF: x > 0.5", "     2@000008:    V = 1",
                                    "     3@000013:  %ELSE", "     4@000015:    V = 2",
                                    "     5@000020:  %ENDIF", ""}));
    // 0.7 takes the %IF branch and 0.2 the %ELSE branch.
    EXPECT_EQ(runWithX(doc, Assume, 0.7).at(18, 1), 1);
    EXPECT_EQ(runWithX(doc, Assume, 0.2).at(18, 1), 2);
}

TEST(Statements, ConditionalBlocksRunTheRightBranch)
{
    Lines longBranch{"%IF: x > 1"};
    // Sixty statements make the forward jump long enough to need a two-byte operand.
    for (int i = 0; i < 60; ++i) longBranch.push_back("V = V + 1");  // jumps of two bytes
    longBranch.insert(longBranch.end(), {"%ELSE", "V = -1", "%ENDIF", "Z = V * 2"});

    // Each case pairs a page with the values of local 1 expected for given x. In "nested", x = 1.5
    // fails the inner test, so V = 2, then 20, then 120. "conditions round" shows that 0.4 counts
    // as false while 0.6 and -0.6 count as true. A second %ELSE compiles without error, but its
    // body never runs.
    const struct {
        const char* name;
        Lines page;
        std::vector<std::pair<double, double>> xToV;  // x, then V (local 1)
    } cases[] = {
        {"chain",
         {"%IF: x < 1", "V = 1", "%ELSEIF: x < 2", "V = 2", "%ELSEIF: x < 3", "V = 3", "%ELSE",
          "V = 4", "%ENDIF"},
         {{0.5, 1}, {1.5, 2}, {2.5, 3}, {3.5, 4}}},
        {"elseif without else",
         {"V = 9", "%IF: x < 1", "V = 1", "%ELSEIF: x < 2", "V = 2", "%ENDIF"},
         {{0.5, 1}, {1.5, 2}, {2.5, 9}}},
        {"nested",
         {"%IF: x > 1", "%IF: x > 2", "V = 3", "%ELSE", "V = 2", "%ENDIF", "V = V * 10",
          "%ELSE", "V = 1", "%ENDIF", "V = V + 100"},
         {{0, 101}, {1.5, 120}, {2.5, 130}}},
        {"no else", {"V = 5", "%IF: x > 1", "V = 1", "%ENDIF"}, {{0, 5}, {2, 1}}},
        {"second else never reached",
         {"%IF: x > 1", "V = 1", "%ELSE", "V = 2", "%ELSE", "V = 3", "%ENDIF"},
         {{2, 1}, {0, 2}}},
        {"conditions round", {"V = 0", "%IF: x", "V = 1", "%ENDIF"}, {{0.4, 0}, {0.6, 1}, {-0.6, 1}}},
        {"case and blanks free",
         {"%if:x>1", "V=1", "%Else", "V=2", "%end if"},
         {{2, 1}, {0, 2}}},
        {"long branch", longBranch, {{2, 60}, {0, -1}}},
        // A continuation on the last line is compiled, not dropped.
        {"continued last line", {"V = 1", "V = x * V &"}, {{3, 3}}},
    };
    for (const auto& c : cases) {
        Document doc = pageDocument();
        TEquationCompile ec(doc);
        ec.compile(c.page, Assume);
        // Asserted rather than expected, because running code from a failed compile would only add
        // noise.
        ASSERT_EQ(ec.errCount, 0) << c.name;
        for (const auto& [x, v] : c.xToV) EXPECT_EQ(runWithX(doc, Assume, x).at(18, 1), v) << c.name << " x=" << x;
        // Every listed offset is where its statement's code starts in the final code.
        for (const SCompileList& e : ec.compileList) {
            ASSERT_LE(e.code, int(doc.equcode[Assume].size())) << c.name;
            if (e.text.find('=') != std::string::npos && e.text[0] != '%') {
                EXPECT_TRUE(bytecode::isPushClass(doc.equcode[Assume][std::size_t(e.code)]))
                    << c.name << ": " << e.text;
            }
        }
    }
}

// Each case gives a page, its group, the expected log and the counts. Only statements with
// messages enter the log, each text ahead of its message, but an undefined-variable warning comes
// before its statement. The group decides which targets are legal: s only in SubVariable, and as a
// warning in Initial. Names ignore case: "a * A" is clean, and c is warned about only once.
// Initial and Equation require as many %EQU as unknowns (two), counting every %EQU in the text
// even across exclusive branches; SubVariable skips that check.
TEST(Statements, Messages)
{
    const std::string unequal = "(E) Number of equations is different from Number of unknown variables.";
    const std::string syntax = "(E) Syntax error";
    const struct {
        Lines page;
        int group;
        Lines log;  // statement texts and messages, in order
        int errors, warnings;
    } cases[] = {
        {{"u = 1", "q = u", "v1 = 2"}, Assume, {}, 0, 0},
        {{"u = 1"}, SubVariable, {"u = 1", "(E) Invalid assignment :u"}, 1, 0},
        {{"u = 1", "%EQU: u", "%EQU: w"}, Equation, {"u = 1", "(E) Invalid assignment :u"}, 1, 0},
        {{"s = 1"}, Assume, {"s = 1", "(E) Invalid assignment :s"}, 1, 0},
        {{"s = 1"}, SubVariable, {}, 0, 0},
        {{"S = 1", "%EQU: u", "%EQU: w"}, Initial, {"S = 1", "(W) Invalid assignment of Sub V. :S"}, 0, 1},
        {{"k = 1"}, Assume, {"k = 1", "(E) Invalid assignment :k"}, 1, 0},
        {{"u [X] = 1"}, Assume, {"u [X] = 1", "(E) Invalid assignment :u[x]"}, 1, 0},
        {{"x = 1"}, Assume, {"x = 1", "(E) Invalid assignment :x"}, 1, 0},
        {{"t = 1"}, Assume, {"t = 1", "(E) Invalid assignment :t"}, 1, 0},
        {{"1 = u"}, Assume, {"1 = u", syntax}, 1, 0},
        {{"-u = 1"}, Assume, {"-u = 1", syntax}, 1, 0},
        {{"MAX(a) = 1"}, Assume, {"MAX(a) = 1", syntax}, 1, 0},
        {{"(a) = 1"}, Assume, {"(a) = 1", syntax}, 1, 0},
        {{"& = 1"}, Assume, {"& = 1", syntax}, 1, 0},
        {{"a => 1"}, Assume, {"a => 1", syntax}, 1, 0},
        {{"a"}, Assume, {"a", syntax}, 1, 0},
        {{"%"}, Assume, {"%", syntax}, 1, 0},
        {{"%FOO: 1"}, Assume, {"%FOO: 1", syntax}, 1, 0},
        {{"%IF x > 1"}, Assume, {"%IF x > 1", syntax}, 1, 0},
        {{"%PRINT x"}, Assume, {"%PRINT x", syntax}, 1, 0},
        {{"%IF: x > 1", "%ELSE x", "%ENDIF"}, Assume, {"%ELSE x", syntax}, 1, 0},
        {{"%IF: x > 1", "%ENDIF 1"}, Assume, {"%ENDIF 1", syntax, "(E) Unclosed %IF"}, 2, 0},
        {{"%IF: x > 1", "%ELSEIF x", "%ENDIF"}, Assume, {"%ELSEIF x", syntax}, 1, 0},
        {{"a = b +"}, Assume,
         {"(W) Refer undefined variable :b", "a = b +", "(E) Illegal equation (code:6)"}, 1, 1},
        {{"a = 1", "b = a * A"}, Assume, {}, 0, 0},
        {{"b = c", "d = C + b"}, Assume, {"(W) Refer undefined variable :c"}, 0, 1},
        {{"a = (1, 2)"}, Assume, {"a = (1, 2)", "(E) Illegal equation (code:13)"}, 1, 0},
        {{"a = 1.2.3"}, Assume, {"a = 1.2.3", "(E) Illegal equation (code:14)"}, 1, 0},
        {{"%IF: x > 1", "a = 1"}, Assume, {"(E) Unclosed %IF"}, 1, 0},
        {{"%ELSE", "%ENDIF"}, Assume, {"%ENDIF", "(E) %ELSE/%ELSEIF/%ENDIF without %IF"}, 1, 0},
        {{"%IF: x > 1", "%ENDIF", "%ENDIF"}, Assume, {"%ENDIF", "(E) %ELSE/%ELSEIF/%ENDIF without %IF"}, 1, 0},
        // A condition that fails opens no jump.
        {{"%IF: x >", "a = 1", "%ENDIF"}, Assume,
         {"%IF: x >", "(E) Illegal equation (code:6)", "%ENDIF", "(E) %ELSE/%ELSEIF/%ENDIF without %IF"}, 2, 0},
        {{"%IF: 1", "%IF: x >", "%ENDIF"}, Assume, {"%IF: x >", "(E) Illegal equation (code:6)"}, 1, 0},
        {{"%EQU: u", "%EQU: w"}, Initial, {}, 0, 0},
        {{"%EQU: u", "%IF: x > 1", "%EQU: w", "%ELSE", "%EQU: w", "%ENDIF"}, Equation, {unequal}, 1, 0},
        {{"%EQU: u"}, Initial, {unequal}, 1, 0},
        {{"%EQU: u"}, SubVariable, {}, 0, 0},
        {{"%EQU u", "%EQU: u", "%EQU: w"}, Initial, {"%EQU u", syntax}, 1, 0},
        {{"%EQU: u +", "%EQU: w"}, Initial, {"%EQU: u +", "(E) Illegal equation (code:6)"}, 1, 0},
        {{"%IF: 1", "%EQU: u"}, Initial, {"(E) Unclosed %IF", unequal}, 2, 0},
    };
    // The Progress lines must equal compileLog exactly, so every logged line is also reported.
    for (const auto& c : cases) {
        Document doc = pageDocument();
        RecordingProgress progress;
        TEquationCompile ec(doc, &progress);
        ec.compile(c.page, c.group);
        EXPECT_EQ(ec.compileLog, c.log) << c.page[0];
        EXPECT_EQ(progress.lines, c.log) << c.page[0];
        EXPECT_EQ(ec.errCount, c.errors) << c.page[0];
        EXPECT_EQ(ec.wrnCount, c.warnings) << c.page[0];
    }
}

TEST(Statements, ErrorListShowsTheStatementBeforeItsMessage)
{
    Document doc = pageDocument();
    TEquationCompile ec(doc);
    // The continuation joins "b &" and "  c" into the single name bc.
    ec.compile({"u = 1", "a = b &", "  c", "%IF: 1"}, Initial);
    // Only the error list puts "\n" before a statement text, giving a blank line above it; the
    // warning appears without its statement, and the end-of-page checks come last.
    EXPECT_EQ(ec.errorList,
              (Lines{"\nu = 1", "(E) Invalid assignment :u", "(W) Refer undefined variable :bc",
                     "(E) Unclosed %IF",
                     "(E) Number of equations is different from Number of unknown variables."}));
    EXPECT_EQ(ec.compileLog.front(), "u = 1");
}

TEST(Statements, ListingFollowsLinesAndCode)
{
    Document doc = pageDocument();
    RecordingProgress progress;
    TEquationCompile ec(doc, &progress);
    ec.progressBase = 10;
    ec.progressStep = 100.0 / 6;
    ec.symbolList = {"* EQUATION GROUP 1 : Assume"};
    ec.compile({"# heading", "a = 1 + &", "    2", "", "%PRINT: a"}, Assume);
    // A continuation line gets no offset, and comment and blank lines carry the offset of the next
    // code.
    EXPECT_EQ(ec.symbolList, (Lines{"* EQUATION GROUP 1 : Assume", "     1@000001:  # heading",
                                    "     2@000001:  a = 1 + &", "     3@      :      2",
                                    "     4@000009:  ", "     5@000009:  %PRINT: a", ""}));
    EXPECT_EQ(progress.positions, (std::vector<int>{26, 60, 76, 93}));
    ASSERT_EQ(ec.compileList.size(), 4u);
    // The line index starts at 0, and joined continuation lines keep a "\n" between them.
    EXPECT_EQ(ec.compileList[1].line, 1);
    EXPECT_EQ(ec.compileList[1].text, "a = 1 + &\n    2");
    const Machine m = runWithX(doc, Assume, 0);
    EXPECT_EQ(m.printed, std::vector<double>{3});
}

TEST(Statements, StoresAndDirectivesEmitTheirPatterns)
{
    Document doc = pageDocument();
    TEquationCompile ec(doc);
    // In Equation each %EQU stores to its own residual slot, numbered in text order, so the %ELSE
    // branch writes res3 rather than reusing res2.
    ec.compile({"q = s", "%EQU: u[t] - w", "%IF: x > 1", "%EQU: 2", "%ELSE", "%EQU: 3", "%ENDIF",
                "%PRINT: q", "%SHIFT: 2.6"},
               Equation);
    EXPECT_EQ(disassemble(doc.equcode[Equation], doc.ncv.constants),
              "s1 store:tmp1 vt1 v2 - store:res1 x 1 > jif+7 2 store:res2 jump+5 3 store:res3 "
              "tmp1 print 2.6 shift");
    EXPECT_EQ(ec.errCount, 1);  // three residuals for two unknowns
    Machine m = runWithX(doc, Equation, 0);
    // With x = 0 the %ELSE branch stores 3, and the %SHIFT value 2.6 reaches the machine as 3.
    EXPECT_EQ(m.at(19, 3), 3);
    EXPECT_EQ(m.shift, 3);
}

TEST(Statements, JumpBufferHoldsOneHundredOpenJumps)
{
    // Builds n - 1 "%IF: 1" lines, the opener, two assignments and n closers. "b = c" would warn
    // if reached, so a warning count of 0 shows that compiling stopped before it.
    const auto nestedIfs = [](int n, const char* opener) {
        Lines page;
        for (int i = 0; i < n - 1; ++i) page.push_back("%IF: 1");
        page.push_back(opener);
        page.push_back("a = 1");
        page.push_back("b = c");
        for (int i = 0; i < n; ++i) page.push_back("%ENDIF");
        return page;
    };
    {
        Document doc = pageDocument();
        TEquationCompile ec(doc);
        ec.compile(nestedIfs(100, "%IF: 1"), Assume);
        EXPECT_EQ(ec.errCount, 0);
        // All 100 conditions hold, so local 1 is set to 1.
        EXPECT_EQ(runWithX(doc, Assume, 0).at(18, 1), 1);
    }
    const struct {
        int depth;
        const char* opener;
    } overflows[] = {{101, "%IF: 1"}, {100, "%ELSEIF: 1"}, {101, "%ELSE"}};
    for (const auto& o : overflows) {
        Document doc = pageDocument();
        TEquationCompile ec(doc);
        ec.compile(nestedIfs(o.depth, o.opener), Assume);
        // The page ends at the overflow: no later statement, no end-of-page checks, no listing.
        EXPECT_EQ(ec.compileLog, (Lines{o.opener, "(E) Conditional JUMP buffer overflow"})) << o.opener;
        EXPECT_EQ(ec.errCount, 1);
        EXPECT_EQ(ec.wrnCount, 0);
        EXPECT_EQ(ec.symbolList, Lines{""});
    }
}

TEST(Statements, BracketFormsAsTargets)
{
    Document doc = pageDocument();
    doc.g.PARMY = 1;
    TEquationCompile ec(doc);
    // With y on, two-index brackets are a syntax error, other bracket forms are invalid targets
    // named in lower case, and y itself cannot be assigned.
    ec.compile({"u[x,y] = 1", "w[Y] = 1", "u[y,2] = 1", "y = 1"}, Assume);
    EXPECT_EQ(ec.compileLog, (Lines{"u[x,y] = 1", "(E) Syntax error", "w[Y] = 1",
                                    "(E) Invalid assignment :w[y]", "u[y,2] = 1",
                                    "(E) Invalid assignment :u[y,2]", "y = 1",
                                    "(E) Invalid assignment :y"}));
    // No statement produces code, so the group is left empty.
    EXPECT_TRUE(doc.equcode[Assume].empty());
}
