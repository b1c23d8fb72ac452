// The solver library, bound by name at run time.
//
// Both programs that run jobs find `QVSolver` in libqvsolver.so with dlopen/dlsym rather
// than linking it, so a program can tell the user plainly that the library is missing
// instead of failing to start, and tests can put a stand-in function in its place. A
// loaded library stays loaded for the life of the process, as a linked one would.
#pragma once

#include "solver/qvsolver.h"

#include <string>

namespace quav::run {

class SolverBinding {
public:
    // A binding to a function of this process (tests, stand-ins); nothing is loaded.
    explicit SolverBinding(QVSolverFunction solver) : function_(solver) {}

    // Loads `libraryPath` and binds "QVSolver". Returns an empty binding (bound() false)
    // and sets *why when the library or the name cannot be found.
    static SolverBinding load(const std::string& libraryPath, std::string* why = nullptr);

    // The library beside the running program: <program folder>/../lib/libqvsolver.so,
    // the layout of a built tree.
    static std::string defaultLibraryPath();

    bool bound() const { return function_ != nullptr; }
    QVSolverFunction function() const { return function_; }

private:
    SolverBinding() = default;
    QVSolverFunction function_ = nullptr;
};

}  // namespace quav::run
