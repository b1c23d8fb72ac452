// Statement compiler of the equation language: one script page into one group's code.
//
// A page is a sequence of statements: assignments "target = expression" and directives
// "%IF:", "%ELSEIF:", "%ELSE", "%ENDIF", "%EQU:", "%PRINT:", "%SHIFT:". TEquationCompile
// checks which targets each group may assign, compiles expressions with fortran
// (equations/expression.h), builds the forward jumps of conditional blocks, counts the
// %EQU statements, and reports every fault to the compile log and the error list. It
// keeps the counts and lists of a whole compile run, so the run creates one object,
// empties the document's compiled data, and calls compile once per group.
//
// Not thread-safe by itself: one compile runs at a time on one thread, and nothing else
// may touch the document meanwhile.
#pragma once

#include "common/document.h"
#include "common/progress.h"

#include <string>
#include <string_view>
#include <vector>

namespace quav {

// One compile-list entry: a logical line of the page being compiled.
struct SCompileList {
    int line = 0;      // 0-based index of the statement's first physical line in the page
    int code = 0;      // byte offset of the statement's first code byte in its group
    std::string text;  // the statement text, physical lines joined by LF
};

class TEquationCompile {
public:
    // `doc` and `progress` (may be null) must outlive the object.
    explicit TEquationCompile(Document& doc, Progress* progress = nullptr);

    // Compiles the page `lines` as `group` (0 Assume .. 3 Equation) onto the end of
    // doc.equcode[group], which the caller empties first. Adds constants and locals to
    // the document, counts errors and warnings, appends messages to compileLog (and the
    // progress log) and errorList, and the page's compile list and one empty line to
    // symbolList. Sets the progress position from progressBase and progressStep.
    void compile(const std::vector<std::string>& lines, int group);

    // Adds `a` to the code offset of every compile-list entry whose offset is >= `b`:
    // called after `a` bytes were inserted at offset `b`. Relies on the list being in
    // code order, as compile builds it.
    void ShiftPointer(int a, int b);

    // Appends the listing of one statement to symbolList: its first physical line
    // prefixed by "%6d@%06d:  " (1-based line and code position), each further line by
    // "%6d@      :  " with its own line number.
    void SymFileOut(int line, int code, std::string_view text);

    // Adds one line to compileLog and to the progress log.
    void log(std::string_view line);

    // Results of the run so far.
    int errCount = 0;
    int wrnCount = 0;
    std::vector<std::string> compileLog;  // every line sent to the log, in order
    // Lines of the error list, in order. A statement message is two entries: an LF
    // followed by the statement text (which may hold further LFs), then the message.
    std::vector<std::string> errorList;
    std::vector<std::string> symbolList;  // lines of the compile and symbol list

    // Progress position of a line: (int)(next line index * progressStep + progressBase).
    int progressBase = 0;
    double progressStep = 0.0;

    // The compile list of the page last compiled (emptied when compile starts).
    std::vector<SCompileList> compileList;

private:
    struct Page;
    void statementMessage(const Page& page, std::string_view message, bool error);
    void pageMessage(std::string_view message);
    bool expression(Page& page, int pos);
    void assignment(Page& page, int pos);
    bool directive(Page& page, int pos);
    bool openJump(Page& page, int kind);
    void closeBlock(Page& page);

    Document& doc_;
    Progress* progress_;
    int lastPosition_ = -1;
};

}  // namespace quav
