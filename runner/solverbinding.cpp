/*
 * Binds the solver entry point from a shared library at run time and locates the default library
 * relative to the running program.
 */
#include "runner/solverbinding.h"

#include "platform/paths.h"
#include "platform/version.h"

#include <dlfcn.h>

namespace quav::run {

SolverBinding SolverBinding::load(const std::string& libraryPath, std::string* why)
{
    SolverBinding binding;
    void* handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (why) *why = dlerror();
        return binding;
    }
    void* symbol = dlsym(handle, "QVSolver");
    if (!symbol) {
        if (why) *why = "QVSolver not found in " + libraryPath;
        // The handle is closed only when the name is missing; a successful load never closes it,
        // so the library stays loaded.
        dlclose(handle);
        return binding;
    }
    binding.function_ = reinterpret_cast<QVSolverFunction>(symbol);
    return binding;
}

std::string SolverBinding::defaultLibraryPath()
{
    // canonicalPath resolves the '..' step, giving the lib folder beside the program's folder.
    return platform::canonicalPath(platform::folderOf(platform::programPath()) + "../lib/libqvsolver.so");
}

}  // namespace quav::run
