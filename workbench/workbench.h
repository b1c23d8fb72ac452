// The interactive program's context: the one open document, the state of its main
// window, the document lock and the stored settings. The program makes one at start and
// hands it to its window; tests make as many as they like. Nothing here is global.
#pragma once

#include "common/document.h"
#include "document/rmutex.h"
#include "platform/settings.h"
#include "workbench/storedsettings.h"
#include "workbench/windowstate.h"

#include <string>

namespace quav {

struct Workbench {
    Document doc;
    WindowState state;
    RMutex docLock;            // the lock of the open document while it has a name
    bool saveDone = false;     // the last Save or Save As wrote the document
    StoredSettings settings;   // startmode, significantdigit, floating_error and what start-up read
    std::string settingsPath = platform::Settings::defaultPath();  // the per-user store
};

}  // namespace quav
