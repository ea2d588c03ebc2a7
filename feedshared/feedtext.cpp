/*
 * Converts text between UTF-8 and UTF-16 bytes and offers small helpers for counting, replacing,
 * prefix tests and file URLs. NextCodePoint is the one UTF-8 decoder, shared by Utf8ToUtf16Le and
 * CharCount, so both see malformed input alike; both UTF-16 readers go through Utf16ToUtf8. Broken
 * input never stops a conversion: it turns into U+FFFD and reading goes on. A byte order mark is
 * neither added nor removed.
 */
#include "feedshared/feedtext.h"

#include <cstdint>

namespace feed {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 character at text[pos], moving pos past it.
char32_t NextCodePoint(std::string_view text, size_t& pos) {
    // Needs pos < text.size(), which the callers' loops ensure. Bytes are read as unsigned so that
    // the comparisons and shifts work where char is signed.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        // A stray continuation byte or an impossible lead. Every failure moves on by one byte
        // only, so the loops always advance and a valid character after the bad byte is still
        // found. The cut-off sequence E2 82 thus gives two replacements.
        ++pos;
        return kReplacement;
    }
    if (pos + length > text.size()) {
        ++pos;
        return kReplacement;
    }
    for (size_t i = 1; i < length; ++i) {
        unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    // The minimum refuses overlong forms, such as C0 80 for zero; surrogates and values above
    // 0x10FFFF are refused as well.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += length;
    return cp;
}

// Chooses the shortest form by range: U+20AC becomes E2 82 AC. It does not check for surrogates;
// Utf16ToUtf8 replaces them first.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

void AppendUnit(std::string& out, uint16_t unit) {
    out += char(unit & 0xFF);
    out += char(unit >> 8);
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    const auto unitAt = [&](size_t i) -> uint16_t {
        auto lo = static_cast<unsigned char>(bytes[i]);
        auto hi = static_cast<unsigned char>(bytes[i + 1]);
        // "lo" is simply the first byte of the pair, which is the high half in big-endian text.
        return bigEndian ? uint16_t(lo << 8 | hi) : uint16_t(hi << 8 | lo);
    };
    std::string out;
    out.reserve(bytes.size() / 2);
    // Rounds down to an even count, so an odd last byte is dropped and unitAt never reads past the
    // end.
    const size_t end = bytes.size() & ~size_t(1);
    for (size_t i = 0; i < end; i += 2) {
        uint16_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 2 < end) {
            uint16_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The extra step below
                // skips the low half.
                AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner is replaced alone; the unit after it is read afresh.
        AppendUtf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? kReplacement : unit);
    }
    return out;
}

}  // namespace

std::string Utf8ToUtf16Le(std::string_view utf8) {
    std::string out;
    // An upper bound: no UTF-8 byte yields more than two bytes of output.
    out.reserve(utf8.size() * 2);
    for (size_t pos = 0; pos < utf8.size();) {
        char32_t cp = NextCodePoint(utf8, pos);
        if (cp >= 0x10000) {
            // Splits the 20 bits left after the subtraction: U+1F600 leaves 0xF600, giving D83D
            // and DE00, stored as 3D D8 00 DE.
            cp -= 0x10000;
            AppendUnit(out, uint16_t(0xD800 + (cp >> 10)));
            AppendUnit(out, uint16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            AppendUnit(out, uint16_t(cp));
        }
    }
    return out;
}

std::string Utf16LeToUtf8(std::string_view bytes) {
    return Utf16ToUtf8(bytes, false);
}
std::string Utf16BeToUtf8(std::string_view bytes) {
    return Utf16ToUtf8(bytes, true);
}

// Counts code points, not bytes, and each malformed byte the decoder rejects counts as one.
size_t CharCount(std::string_view utf8) {
    size_t count = 0;
    for (size_t pos = 0; pos < utf8.size(); ++count) {
        NextCodePoint(utf8, pos);
    }
    return count;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // An empty pattern would match at the same place forever.
    if (from.empty()) {
        return;
    }
    std::string out;
    size_t start = 0;
    // Searches the untouched original while building a copy, so inserted text is never matched
    // again, even when it contains the pattern.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        out.append(text, start, at - start);
        out += to;
        start = at + from.size();
    }
    // A match always moves start past zero, so zero means nothing was found and the text can stay
    // as it is.
    if (start == 0) {
        return;
    }
    out.append(text, start, std::string::npos);
    text = std::move(out);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr shortens to what is there, so a text shorter than the prefix compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

std::string FileUrl(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = (!path.empty() && path.front() == '/') ? "file://" : "";
    for (char c : path) {
        // Escaping works byte by byte, so a two-byte character becomes two escapes. Without the
        // unsigned cast, a negative char would index outside kHex. "%" is escaped too, so an
        // already escaped path would be escaped twice.
        auto u = static_cast<unsigned char>(c);
        bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                     u == '-' || u == '.' || u == '_' || u == '~' || u == '/';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0x0F];
        }
    }
    return out;
}

}  // namespace feed
