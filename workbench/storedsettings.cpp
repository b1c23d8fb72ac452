/*
 * Reads the settings store into StoredSettings group by group and turns a start mode and a stored
 * rectangle into the main window's outer rectangle. Outer and client rectangles are converted into
 * each other by the frame margins. readStoredSettings feeds placeWindow at start, and
 * storedPlacementOf gives the values to store at exit.
 */
#include "workbench/storedsettings.h"

#include "platform/settings.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace quav {

namespace {

std::optional<int> readInt(const platform::Settings& store, const char* name)
{
    const std::optional<uint32_t> v = store.readDword(name);
    if (!v) return std::nullopt;
    // A stored 4294967286 reads as -10.
    return static_cast<int>(*v);  // two's complement: positions left of the screen stay negative
}

}  // namespace

StoredSettings readStoredSettings(const std::string& path)
{
    StoredSettings s;
    platform::Settings store(path);
    // A missing or unreadable store leaves every group at its defaults.
    if (!store.load()) return s;

    if (const auto v = readInt(store, "FloatingError")) s.floating_error = *v;
    if (const auto v = readInt(store, "SignificantDigit")) s.significantdigit = *v;

    // All six window values are read before anything is taken, so a single missing one keeps both
    // the start mode and the placement at their defaults.
    const std::array<std::optional<int>, 6> window = {
        readInt(store, "StartupWindow"), readInt(store, "WindowState"),  readInt(store, "WindowLeft"),
        readInt(store, "WindowTop"),     readInt(store, "WindowRight"), readInt(store, "WindowBottom"),
    };
    bool complete = true;
    for (const auto& v : window) complete = complete && v.has_value();
    if (complete) {
        s.startmode = *window[0];
        s.placement = {*window[1], *window[2], *window[3], *window[4], *window[5]};
    }

    const std::optional<std::string> name = store.readString("FontName");
    const auto size = readInt(store, "FontSize");
    const auto italic = readInt(store, "FontItalic");
    const auto bold = readInt(store, "FontBold");
    if (name && size && italic && bold) s.font = ScriptFont{*name, *size, *italic != 0, *bold != 0};
    return s;
}

namespace {

bool meets(const ScreenRect& a, const ScreenRect& b)
{
    // The test is half-open: rectangles that only share an edge do not meet.
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

}  // namespace

WindowPlan placeWindow(int startmode, const StoredPlacement& stored, const ScreenRect& workArea,
                       const std::vector<ScreenRect>& screens)
{
    WindowPlan plan;
    switch (startmode) {
    case 0:
        // Centred in the work area (whose origin need not be the screen's corner).
        plan.rect = {workArea.left + (workArea.width - 560) / 2, workArea.top + (workArea.height - 390) / 2, 560, 390};
        break;
    case 1:
        plan.rect = workArea;
        break;
    case 2: {
        StoredPlacement p = stored;
        // The size is computed in long long so that right - left cannot overflow.
        const long long width = (long long)p.right - p.left;
        const long long height = (long long)p.bottom - p.top;
        // An empty or inverted rectangle, or one wider or taller than 1048576, is replaced by the
        // default one (193,116 to 793,516).
        if (width <= 0 || height <= 0 || width > 1 << 20 || height > 1 << 20) p = StoredPlacement{};
        plan.rect = {p.left, p.top, p.right - p.left, p.bottom - p.top};
        // Only state 2 maximises; a stored 1 (minimised) opens as a normal window.
        plan.maximised = p.state == 2;
        bool onScreen = false;
        // With no screens listed, the work area stands in as the only screen.
        for (const ScreenRect& s : screens.empty() ? std::vector<ScreenRect>{workArea} : screens)
            onScreen = onScreen || meets(plan.rect, s);
        if (!onScreen) {
            // A screen that was there when the window was left is gone: the window comes
            // back where the user can reach it.
            plan.rect.width = std::min(plan.rect.width, workArea.width);
            plan.rect.height = std::min(plan.rect.height, workArea.height);
            // The size is clipped first, so the centring offset is never negative.
            plan.rect.left = workArea.left + (workArea.width - plan.rect.width) / 2;
            plan.rect.top = workArea.top + (workArea.height - plan.rect.height) / 2;
        }
        break;
    }
    default:
        plan.keepDesign = true;
        break;
    }
    return plan;
}

ScreenRect clientRectOf(const ScreenRect& outer, const FrameMargins& m)
{
    // An outer rectangle of 100,50 600 x 400 with margins 8,31,8,8 gives the client area 108,81
    // 584 x 361.
    return {outer.left + m.left, outer.top + m.top, outer.width - m.left - m.right, outer.height - m.top - m.bottom};
}

ScreenRect outerRectOf(const ScreenRect& client, const FrameMargins& m)
{
    return {client.left - m.left, client.top - m.top, client.width + m.left + m.right,
            client.height + m.top + m.bottom};
}

int storedWindowState(bool /*minimised*/, bool maximised) { return maximised ? 2 : 0; }

WindowPlacement storedPlacementOf(const WindowGeometry& w)
{
    // The restore rectangle is used only when it is known; otherwise the present client area and
    // frame are stored, even for a maximised window.
    const bool restored = (w.minimised || w.maximised) && w.normalClient.has_value();
    const ScreenRect outer = restored ? outerRectOf(*w.normalClient, w.normalMargins) : outerRectOf(w.client, w.margins);
    return {storedWindowState(w.minimised, w.maximised), outer.left, outer.top, outer.width, outer.height};
}

}  // namespace quav
