// Changes to the process environment that last as long as the guard does.
#pragma once

#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

namespace quav::testing {

// Sets and removes environment variables; at its end every variable it touched has its
// value from before the first change again (or is removed, when it had none). Not for use
// while another thread reads the environment.
class EnvironmentGuard {
public:
    EnvironmentGuard() = default;
    EnvironmentGuard(const std::string& name, const std::string& value) { set(name, value); }
    ~EnvironmentGuard()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

    void set(const std::string& name, const std::string& value)
    {
        remember(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name)
    {
        remember(name);
        ::unsetenv(name.c_str());
    }

private:
    void remember(const std::string& name)
    {
        if (saved_.contains(name)) return;
        const char* old = ::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace quav::testing
