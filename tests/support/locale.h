// Locales a test switches the process to, and why a test cannot have one.
//
// scripts/deps.sh generates the locales the tests ask for. Where a locale is missing all
// the same, it is compiled into the test's own folder with localedef (which needs no root
// when the locale sources are installed). A test skips for want of a locale only when the
// process is not root: root could have generated it, so there a missing locale fails.
#pragma once

#include <fcntl.h>
#include <locale.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/environment.h"

namespace quav::testing {

// Switches every category of the process locale to `name` for its lifetime and restores
// the locale (and LOCPATH) it found at its end.
class TestLocale {
public:
    // `folder`: an empty folder the locale may be compiled into, ending with "/".
    TestLocale(const std::string& name, const std::string& folder)
    {
        const char* old = ::setlocale(LC_ALL, nullptr);
        old_ = old ? old : "C";
        if (::setlocale(LC_ALL, name.c_str())) {
            active_ = true;
            return;
        }
        const std::string language = name.substr(0, name.find('.'));
        if (compile(language, folder + name)) {
            env_.set("LOCPATH", folder);
            active_ = ::setlocale(LC_ALL, name.c_str()) != nullptr;
        }
        if (!active_)
            why_ = "locale " + name + " is not installed and could not be compiled here; scripts/deps.sh " +
                   "generates it when it runs as root or with sudo";
    }
    ~TestLocale() { ::setlocale(LC_ALL, old_.c_str()); }
    TestLocale(const TestLocale&) = delete;
    TestLocale& operator=(const TestLocale&) = delete;

    bool active() const { return active_; }
    // Why the locale is not in use; empty when it is.
    const std::string& why() const { return why_; }
    // A missing locale is a failure where it could have been generated.
    static bool mustExist() { return ::geteuid() == 0; }

private:
    static bool compile(const std::string& language, const std::string& target)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execlp("localedef", "localedef", "-i", language.c_str(), "-f", "UTF-8", target.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child;
    }

    std::string old_;
    EnvironmentGuard env_;
    bool active_ = false;
    std::string why_;
};

}  // namespace quav::testing

// In a test's body: fails when the locale is missing where it could have been made, skips
// with the reason where it could not.
#define QUAV_REQUIRE_LOCALE(testLocale)                                          \
    do {                                                                         \
        if (!(testLocale).active()) {                                            \
            if (quav::testing::TestLocale::mustExist()) FAIL() << (testLocale).why(); \
            GTEST_SKIP() << (testLocale).why();                                  \
        }                                                                        \
    } while (false)
