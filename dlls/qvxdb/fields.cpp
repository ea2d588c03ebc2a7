// The fields of the three records and their packed rows (fields.h).
#include "qvxdb/fields.h"

#include <charconv>
#include <cstddef>

#include "qvxdb/internal.h"
#include "shared/filefuncs.h"

namespace qvxdb {

// Offsets and text widths come from the struct itself, so a resized member needs no change in the
// tables. A text width includes the terminating zero.
#define QVX_U32(rec, f)                      \
    FieldSpec {                              \
        FieldSpec::kU32, offsetof(rec, f), 4 \
    }
#define QVX_I32(rec, f)                      \
    FieldSpec {                              \
        FieldSpec::kI32, offsetof(rec, f), 4 \
    }
#define QVX_TEXT(rec, f)                                   \
    FieldSpec {                                            \
        FieldSpec::kText, offsetof(rec, f), sizeof(rec::f) \
    }

// The order here is the order of the fields in a packed row and in a CSV line; moving, adding or
// dropping an entry makes existing lines unreadable or puts values in the wrong members. A host
// line must have exactly 25 fields.
const std::vector<FieldSpec> kHostFields = {
    QVX_U32(QVXDB_HOST_DATA, GroupId),         QVX_TEXT(QVXDB_HOST_DATA, Name),
    QVX_TEXT(QVXDB_HOST_DATA, HostKey),        QVX_TEXT(QVXDB_HOST_DATA, MacAddress),
    QVX_TEXT(QVXDB_HOST_DATA, FtpUser),        QVX_TEXT(QVXDB_HOST_DATA, FtpPassword),
    QVX_U32(QVXDB_HOST_DATA, FtpPort),         QVX_U32(QVXDB_HOST_DATA, Reserved),
    QVX_U32(QVXDB_HOST_DATA, PowerControl),    QVX_U32(QVXDB_HOST_DATA, PowerOnHour),
    QVX_U32(QVXDB_HOST_DATA, PowerOnMinute),   QVX_U32(QVXDB_HOST_DATA, PowerOnSecond),
    QVX_U32(QVXDB_HOST_DATA, PowerOffHour),    QVX_U32(QVXDB_HOST_DATA, PowerOffMinute),
    QVX_U32(QVXDB_HOST_DATA, PowerOffSecond),  QVX_TEXT(QVXDB_HOST_DATA, Comment1),
    QVX_TEXT(QVXDB_HOST_DATA, Comment2),       QVX_TEXT(QVXDB_HOST_DATA, Comment3),
    QVX_TEXT(QVXDB_HOST_DATA, PluginId),       QVX_TEXT(QVXDB_HOST_DATA, Custom1),
    QVX_TEXT(QVXDB_HOST_DATA, Custom2),        QVX_U32(QVXDB_HOST_DATA, ClockSync),
    QVX_U32(QVXDB_HOST_DATA, ClockSyncHour),   QVX_U32(QVXDB_HOST_DATA, ClockSyncMinute),
    QVX_U32(QVXDB_HOST_DATA, ClockSyncSecond),
};

const std::vector<FieldSpec> kGroupFields = {
    QVX_U32(QVXDB_GROUP_DATA, GroupId),
    QVX_TEXT(QVXDB_GROUP_DATA, Name),
    QVX_U32(QVXDB_GROUP_DATA, ParentId),
};

// Numbers here are signed, so a negative value survives the way to text and back.
const std::vector<FieldSpec> kReserveFields = {
    QVX_I32(QVXDB_RESERVE_DATA, Id),
    QVX_TEXT(QVXDB_RESERVE_DATA, Title),
    QVX_TEXT(QVXDB_RESERVE_DATA, Path),
    QVX_I32(QVXDB_RESERVE_DATA, Year),
    QVX_I32(QVXDB_RESERVE_DATA, Month),
    QVX_I32(QVXDB_RESERVE_DATA, Day),
    QVX_I32(QVXDB_RESERVE_DATA, Hour),
    QVX_I32(QVXDB_RESERVE_DATA, Minute),
    QVX_I32(QVXDB_RESERVE_DATA, Second),
    QVX_I32(QVXDB_RESERVE_DATA, PowerOnFirst),
    QVX_I32(QVXDB_RESERVE_DATA, PowerOffAfter),
    QVX_TEXT(QVXDB_RESERVE_DATA, Host),
    QVX_I32(QVXDB_RESERVE_DATA, ScheduleFlag),
};

#undef QVX_U32
#undef QVX_I32
#undef QVX_TEXT

// A row holds the fields without gaps: texts up to and including their zero, numbers as 4 raw
// bytes. A group with GroupId 7, Name "A" and ParentId 0 takes 4 + 2 + 4 = 10 bytes. A text that
// fills its field without a zero is read no further than its width.
void Pack(const void* record, const std::vector<FieldSpec>& specs, std::string& row) {
    const auto* bytes = static_cast<const char*>(record);
    row.clear();
    for (const FieldSpec& s : specs) {
        if (s.type == FieldSpec::kText) {
            row.append(bytes + s.offset, FieldLength(bytes + s.offset, s.width));
            row += '\0';
        } else {
            row.append(bytes + s.offset, 4);
        }
    }
}

// Walks a row made by Pack or FieldsToRow with the same specs. The row carries no length or types,
// so other specs would misread it and could run past its end. Every field, the last one too, is
// followed by a comma. scratch only saves allocations between calls.
void AppendLine(std::string& out, const char* row, const std::vector<FieldSpec>& specs,
                std::string& scratch) {
    for (const FieldSpec& s : specs) {
        if (s.type == FieldSpec::kText) {
            const std::string_view text = row;
            EscapeCsvField(scratch, text);
            out += scratch;
            row += text.size() + 1;
        } else {
            char digits[16];
            uint32_t u;
            // Copied out because a number after a text can start at any address, where a direct
            // 32-bit read may be misaligned.
            std::memcpy(&u, row, 4);
            // The same 4 bytes FF FF FF FF print as 4294967295 for kU32 and as -1 for kI32. The
            // longest result has 11 characters, so digits is large enough.
            auto result = s.type == FieldSpec::kU32
                              ? std::to_chars(digits, digits + sizeof digits, u)
                              : std::to_chars(digits, digits + sizeof digits, int32_t(u));
            out.append(digits, result.ptr);
            row += 4;
        }
        out += ',';
    }
    out += "\r\n";
}

bool FieldsToRow(const std::vector<std::string>& fields, size_t count,
                 const std::vector<FieldSpec>& specs, std::string& row, std::string& error) {
    // count is the number of fields in the line, which can exceed what SplitCsvLine kept in
    // fields; checking both catches a line that is too long as well as one that is too short.
    if (count != specs.size() || fields.size() != specs.size()) {
        error =
            "expected " + std::to_string(specs.size()) + " fields, found " + std::to_string(count);
        return false;
    }
    // From here on a failure leaves row partly built, so the caller must not use it after false.
    row.clear();
    for (size_t i = 0; i < specs.size(); ++i) {
        const FieldSpec& s = specs[i];
        const std::string& f = fields[i];
        switch (s.type) {
            case FieldSpec::kU32: {
                uint32_t v;
                if (!ParseU32(f, v)) {
                    error = "field " + std::to_string(i + 1) + " is not a number";
                    return false;
                }
                row.append(reinterpret_cast<const char*>(&v), 4);
                break;
            }
            case FieldSpec::kI32: {
                int32_t v;
                if (!ParseI32(f, v)) {
                    error = "field " + std::to_string(i + 1) + " is not a number";
                    return false;
                }
                row.append(reinterpret_cast<const char*>(&v), 4);
                break;
            }
            case FieldSpec::kText:
                // Refused instead of cut, so that reading a file never shortens a value unnoticed:
                // a 256-byte field takes 255 bytes of text and rejects 256.
                if (f.size() > s.width - 1) {
                    error = "field " + std::to_string(i + 1) + " is longer than " +
                            std::to_string(s.width - 1) + " bytes";
                    return false;
                }
                row += f;  // the file holds no zero byte
                row += '\0';
                break;
        }
    }
    return true;
}

// Clears what lies behind each text's end and makes sure every text ends in a zero within its
// field. Numbers are left alone. Leftover bytes from an earlier, longer text then cannot make two
// records with the same texts differ.
void NormalizeRecord(void* record, const std::vector<FieldSpec>& specs) {
    auto* bytes = static_cast<char*>(record);
    for (const FieldSpec& s : specs) {
        if (s.type == FieldSpec::kText) {
            NormalizeField(bytes + s.offset, s.width);
        }
    }
}

}  // namespace qvxdb
