/*
 * Takes the language from the environment: an empty variable counts as unset, and "ja_JP.UTF-8"
 * matches by prefix.
 */
#include "os/locale.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace os {

bool IsJapaneseLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return std::strncmp(value, "ja", 2) == 0;
        }
    }
    return false;
}

}  // namespace os
