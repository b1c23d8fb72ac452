// The user's settings in the per-user store (in place of the registry key
// "Software\Morva\QUAV2"), as the interactive program reads them at start-up, and the
// placement of the main window that follows from them.
//
// The store is read in four independent groups: the floating-error option, the digits
// of the result text, the start-up window mode with the stored window rectangle and
// state, and the script font. A group falls back to its defaults as a whole when the
// store is missing or unreadable or any of its values is missing or not a DWORD (or,
// for the font name, not a string); reading never shows a message and never fails.
// A stored window state of "minimised" is restored as a normal window: a window that
// comes up minimised looks like a program that did not start.
#pragma once

#include "document/workfiles.h"

#include <optional>
#include <string>
#include <vector>

namespace quav {

// The stored window rectangle and state ("WindowLeft", "WindowTop", "WindowRight",
// "WindowBottom", "WindowState"); right and bottom are left + width and top + height.
struct StoredPlacement {
    int state = 0;  // 0 normal, 1 minimised, 2 maximised
    int left = 193;
    int top = 116;
    int right = 793;
    int bottom = 516;
};

// The script font ("FontName", "FontSize" in points, "FontItalic", "FontBold").
struct ScriptFont {
    std::string name;
    int size = 0;
    bool italic = false;
    bool bold = false;
};

// The in-memory copies of the interactive program.
struct StoredSettings {
    int floating_error = 0;     // "FloatingError"
    int significantdigit = 6;   // "SignificantDigit"
    int startmode = 2;          // "StartupWindow": 0 small, 1 large, 2 previous
    StoredPlacement placement;  // used when startmode is 2
    std::optional<ScriptFont> font;  // set only when all four font values were read
};

// Reads the store at `path` group by group with the defaults above.
StoredSettings readStoredSettings(const std::string& path);

struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// Every rectangle here that places the main window (stored, planned) is its outer
// rectangle, the window manager's frame included, as the desktop sees the window; so
// "large" fills the work area with the frame, and the next start puts the window back
// where the user left it, whatever frame the window manager draws.

// Where the main window opens.
struct WindowPlan {
    bool keepDesign = false;  // an unknown start mode: the window keeps its design placement
    ScreenRect rect;          // the outer rectangle
    bool maximised = false;
};

// The placement for `startmode` (0: 560 x 390 centred in the work area, 1: the whole work
// area, 2: the stored rectangle and state) on a desktop whose primary screen's work area
// is `workArea`. A stored rectangle without area falls back to the default one; one that
// meets none of the screens' work areas `screens` (empty: `workArea` alone) is moved
// onto the primary screen: centred, and no larger than its work area.
WindowPlan placeWindow(int startmode, const StoredPlacement& stored, const ScreenRect& workArea,
                       const std::vector<ScreenRect>& screens = {});

// The window manager's frame around the client area, in pixels on each side: all 0
// without a window manager, or before it has framed the window.
struct FrameMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The client area that gives the outer rectangle `outer` inside `margins` (what the
// window sets at start), and the outer rectangle around the client area `client` (what
// is stored at exit); each undoes the other.
ScreenRect clientRectOf(const ScreenRect& outer, const FrameMargins& margins);
ScreenRect outerRectOf(const ScreenRect& client, const FrameMargins& margins);

// The window state to store at exit: 2 for a maximised window (also when it is minimised
// on top of that), else 0, so that the next start never opens minimised.
int storedWindowState(bool minimised, bool maximised);

// The main window as the window system shows it when the program ends.
struct WindowGeometry {
    ScreenRect client;                       // the client area now
    std::optional<ScreenRect> normalClient;  // the client area it is restored to; nullopt: not known
    FrameMargins margins;                    // the frame now
    FrameMargins normalMargins;              // the frame it had when last placed in its normal state
    bool minimised = false;
    bool maximised = false;
};

// What program exit stores: the window state (storedWindowState) and the outer rectangle
// of the normal window. A normal window gives its client area in its present frame; a
// maximised or minimised one the rectangle it is restored to, in the frame it had there
// (a maximised window's frame is often another one, without borders), so that the next
// start, placing that rectangle's client area inside the normal frame (clientRectOf),
// gives the very client area the window is restored to now.
WindowPlacement storedPlacementOf(const WindowGeometry& window);

}  // namespace quav
