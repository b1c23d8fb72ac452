#include "runner/solverbinding.h"

#include "platform/paths.h"
#include "platform/version.h"

#include <dlfcn.h>

namespace quav::run {

struct SolverBinding::Library {
    void* handle = nullptr;
    ~Library()
    {
        if (handle) dlclose(handle);
    }
};

SolverBinding SolverBinding::load(const std::string& libraryPath, std::string* why)
{
    SolverBinding binding;
    auto library = std::make_shared<Library>();
    library->handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library->handle) {
        if (why) *why = dlerror();
        return binding;
    }
    void* symbol = dlsym(library->handle, "QVSolver");
    if (!symbol) {
        if (why) *why = "QVSolver not found in " + libraryPath;
        return binding;
    }
    binding.library_ = std::move(library);
    binding.function_ = reinterpret_cast<QVSolverFunction>(symbol);
    return binding;
}

std::string SolverBinding::defaultLibraryPath()
{
    return platform::canonicalPath(platform::folderOf(platform::programPath()) + "../lib/libqvsolver.so");
}

}  // namespace quav::run
