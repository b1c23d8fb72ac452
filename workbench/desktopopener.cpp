/*
 * Wraps platform::openWithDesktop so that a nonzero exit status posts the caller's failure step
 * back through post.
 */
#include "workbench/desktopopener.h"

#include <utility>

namespace quav {

OpenFunction makeDesktopOpener(PostFunction post)
{
    return [post = std::move(post)](const std::string& target, std::function<void()> failed) {
        platform::ExitWatch onExit;
        // With no failure step, onExit stays empty and a failing status posts nothing.
        if (failed)
            onExit = [post, failed = std::move(failed)](int status) {
                if (status != 0) post(failed);
            };
        return platform::openWithDesktop(target, std::move(onExit));
    };
}

}  // namespace quav
