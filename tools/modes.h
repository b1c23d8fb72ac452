// The modes of qvs2dat, one function each: arguments in (without the mode's option),
// exit status out.
#pragma once

#include <string>
#include <vector>

namespace quav::tools {

// IN.QVS OUT.QVS: loadfile, then savefile. 0 on success; otherwise prints the load or
// save result code, with the reason when there is one (the record a file cut short ends
// in, the line a document holds that its file cannot), and returns 1; a refused save
// writes nothing.
int resave(const std::vector<std::string>& args);

// DOC.QVS [OUT.DAT]: loadfile, the mesh step when the document has a figure and no mesh,
// then the compile run, which writes the listings beside the document and the job file
// to OUT.DAT (default: the document's ".Q$DAT" work file). 0 when the job file was
// written; otherwise prints the error list and returns 1. An OUT.DAT that is the
// document, or is named like a document or leads to one through its links, is refused
// with 1 before anything is written, as is a document that the run's own files would
// replace (one named DOC.Q$SYM, or DOC.LOG when its job is DOC.Q$DAT), and one of the
// run's names that leads to a document.
int compile(const std::vector<std::string>& args);

// --mesh-stats DOC.QVS: loadfile, the mesh step when the document has a figure and no
// mesh, then prints "nodes N", "triangles T" and, when there are triangles, "minimum
// angle A" and "maximum angle B" (degrees, two decimals), one a line. 0 on success;
// otherwise prints the reason and returns 1.
int meshStatistics(const std::vector<std::string>& args);

}  // namespace quav::tools
