// The title bars of the program's dialogs, in one place.
//
// Almost every dialog has a fixed border and no title-bar buttons; the About box and the
// update window have a system menu and a close button and nothing more. Under X a window
// manager learns which functions a window allows (move, resize, minimise, maximise,
// close) from the window's Motif hints, which Qt writes from these flags: a dialog with
// a title and no buttons allows moving and resizing only, so a window manager that
// follows the hints gives it no button; a fixed size keeps it from being resized or
// maximised. Some window managers keep their buttons whatever the hints say (openbox
// draws minimise and maximise on every dialog; its maximise does nothing on a window of
// fixed size).
#pragma once

#include <Qt>

namespace quav::ui {

// A dialog with a fixed border: a title and no title-bar buttons.
inline constexpr Qt::WindowFlags kFixedDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// A fixed dialog with a system menu and its close button (the About box, the update
// window).
inline constexpr Qt::WindowFlags kSystemMenuDialogFlags =
    kFixedDialogFlags | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

}  // namespace quav::ui
