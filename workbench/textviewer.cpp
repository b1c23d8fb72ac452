#include "workbench/textviewer.h"

#include "common/messagesink.h"
#include "platform/desktopapps.h"

#include <cerrno>
#include <chrono>
#include <memory>

namespace quav {

namespace {

constexpr const char* kViewerFailure = "can not use 'notepad'";

// One file to show and the ways chosen for it when it was asked for.
struct Request {
    std::string path;
    std::vector<std::string> visual;  // the $VISUAL command line
    std::vector<ViewerWay> ways;
};

int showFrom(const std::shared_ptr<const ViewerSystem>& system, const Request& request, size_t first);

// What a reaping thread runs when a started way did not show the file: it hands the
// ways after it to the viewer's thread, where the system is looked up again (it may be
// gone by then). The reaping thread holds only a copy of `post` and a weak reference, so
// the system is never destroyed there.
std::function<void()> goOnLater(const std::shared_ptr<const ViewerSystem>& system, const Request& request, size_t next)
{
    const std::weak_ptr<const ViewerSystem> weak = system;
    return [weak, post = system->post, request, next] {
        post([weak, request, next] {
            if (const auto alive = weak.lock(); alive && showFrom(alive, request, next) != 0)
                messageSink().message(kViewerFailure);
        });
    };
}

// Tries the ways of `request` from `first` on. 0 when one showed the file or a started
// program's end is still awaited (its end decides, on the viewer's thread); ENOENT when
// none could.
int showFrom(const std::shared_ptr<const ViewerSystem>& system, const Request& request, size_t first)
{
    using Clock = std::chrono::steady_clock;
    const std::vector<ViewerWay>& ways = request.ways;
    for (size_t i = first; i < ways.size(); ++i) {
        switch (ways[i]) {
        case ViewerWay::Visual: {
            const Clock::time_point deadline = Clock::now() + system->visualTrial;
            auto onExit = [goOn = goOnLater(system, request, i + 1), deadline](int status) {
                if (status != 0 && Clock::now() <= deadline) goOn();
            };
            if (system->spawn(request.visual, std::move(onExit)) == 0) return 0;
            break;
        }
        case ViewerWay::Desktop: {
            auto onExit = [goOn = goOnLater(system, request, i + 1)](int status) {
                if (status != 0) goOn();
            };
            if (system->spawn({"xdg-open", request.path}, std::move(onExit)) == 0) return 0;
            break;
        }
        case ViewerWay::OwnWindow:
            if (system->ownWindow(request.path)) return 0;
            break;
        }
    }
    return ENOENT;
}

}  // namespace

std::vector<ViewerWay> viewerWays(bool visualSet, bool desktopHasTextApplication)
{
    std::vector<ViewerWay> ways;
    if (visualSet) ways.push_back(ViewerWay::Visual);
    if (desktopHasTextApplication) ways.push_back(ViewerWay::Desktop);
    ways.push_back(ViewerWay::OwnWindow);
    return ways;
}

ViewerSystem desktopViewerSystem(std::function<void(std::function<void()>)> post,
                                 std::function<bool(const std::string&)> ownWindow)
{
    return {
        platform::visualCommand,
        [] { return platform::defaultApplicationOf("text/plain").has_value(); },
        platform::spawnWatched,
        std::move(post),
        std::move(ownWindow),
    };
}

LaunchFunction makeTextViewer(ViewerSystem system)
{
    auto shared = std::make_shared<const ViewerSystem>(std::move(system));
    return [shared](const std::string& path) {
        Request request{path, shared->visualCommand(path), {}};
        request.ways = viewerWays(!request.visual.empty(), shared->desktopHasTextApplication());
        return showFrom(shared, request, 0);
    };
}

}  // namespace quav
