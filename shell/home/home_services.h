#pragma once

#include "shell/home/home_window_shell.h"
#include "shell/home_screen.h"
#include "shell/service_registry.h"

namespace pebbla::shell {

// Registers what the home window needs beside the store: the private-notes flag and its access check,
// the clipboard as the note commands use it, the backup flow with the system's file dialogs, and neutral
// stand-ins for the account services that a later part of the program provides (each only where nothing
// else registered it), then the factory the app root builds the home window with.
void registerHomeServices(ServiceRegistry& registry);

// The home window's services, resolved from the registry.
HomeWindowServices homeWindowServicesFrom(ServiceRegistry& registry);

}  // namespace pebbla::shell
