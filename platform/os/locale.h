// The locale test: the suite's texts, captions and folder names take their
// Japanese form when the user's locale is Japanese.
#pragma once

namespace os {

// True when the first set of LC_ALL, LC_MESSAGES and LANG begins with "ja".
bool IsJapaneseLocale();

}  // namespace os
