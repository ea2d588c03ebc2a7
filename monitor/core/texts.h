// The status monitor's texts by string number: the English text here, or
// what the program's string loader gives for the number (its Japanese
// catalog, see SetStringResourceLoader).
#pragma once

#include <string>

#include "shared/datafolder.h"

namespace monitor {

inline std::string Text(int id, const char* english) {
    return LoadLocalizedString(id, english, english);
}

}  // namespace monitor
