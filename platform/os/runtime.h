// The runtime folder: where named-mutex lock files and message endpoints
// live. $LUMELLE_RUNTIME_DIR, else $XDG_RUNTIME_DIR/lumelle, else
// /tmp/lumelle-<uid>; created with mode 0700 and owned by the user.
#pragma once

#include <string>
#include <string_view>

namespace os {

// The runtime folder, created when missing; "" when it cannot be made or is
// not a folder of this user.
std::string GetRuntimeFolder();

// A name turned into a safe file name: characters outside [A-Za-z0-9._-]
// become '_' ("Global\QVX Log Lock" -> "Global_QVX_Log_Lock").
std::string SafeRuntimeName(std::string_view name);

}  // namespace os
