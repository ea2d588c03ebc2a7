// Text helpers of the feed package and the feed pages: the UTF-16LE of
// config.txt and theme.css against the UTF-8 the programs hold, character
// counts where the rules count characters, and image paths as file URLs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace feed {

// UTF-8 to UTF-16LE bytes (no byte-order mark); a byte that starts no valid
// sequence becomes U+FFFD.
std::string Utf8ToUtf16Le(std::string_view utf8);
// UTF-16 bytes (little- or big-endian) to UTF-8; an unpaired surrogate
// becomes U+FFFD and an odd last byte is dropped.
std::string Utf16LeToUtf8(std::string_view bytes);
std::string Utf16BeToUtf8(std::string_view bytes);

// Characters (code points) of a UTF-8 text; the rules "longer than 2
// characters" count these, not bytes.
size_t CharCount(std::string_view utf8);

void ReplaceAll(std::string& text, std::string_view from, std::string_view to);
bool StartsWith(std::string_view text, std::string_view prefix);

// An image or style-sheet path as a page refers to it: an absolute path
// becomes "file://" + the percent-encoded path, a relative one is only
// percent-encoded (it resolves against the page's base). Every byte but
// A-Z a-z 0-9 - . _ ~ / is encoded, so a path can never end a quoted
// attribute or a CSS string.
std::string FileUrl(std::string_view path);

}  // namespace feed
