// How the tables keep a record while they are open: the fields of each kind
// of record (FieldSpec), packed into a row of bytes and back, read in place,
// and written to and read from one CSV line of the table file.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "qvxdb/qvxdb.h"

namespace qvxdb {

struct FieldSpec {
    enum Type { kU32, kI32, kText } type;
    size_t offset;
    size_t width;  // bytes of a text field
};

extern const std::vector<FieldSpec> kHostFields;
extern const std::vector<FieldSpec> kGroupFields;
extern const std::vector<FieldSpec> kReserveFields;

// While a table is open its records are kept packed: numbers as their four
// bytes, texts without the unused rest of their field, each ended by a zero.
// A panel record is 1,736 bytes and mostly empty; kept whole, 100,000 panels
// would need a fresh 174 MB on every open.
void Pack(const void* record, const std::vector<FieldSpec>& specs, std::string& row);

// Fills the whole record: every byte a field does not use is zero.
template <class Record>
void Unpack(const char* row, const std::vector<FieldSpec>& specs, Record& record) {
    std::memset(&record, 0, sizeof record);
    auto* bytes = reinterpret_cast<char*>(&record);
    for (const FieldSpec& s : specs) {
        if (s.type == FieldSpec::kText) {
            const size_t n = std::strlen(row);
            std::memcpy(bytes + s.offset, row, n);
            row += n + 1;
        } else {
            std::memcpy(bytes + s.offset, row, 4);
            row += 4;
        }
    }
}

// Start of one field inside a packed row (field == specs.size(): its end).
inline const char* FieldAt(const char* row, const std::vector<FieldSpec>& specs, size_t field) {
    for (size_t i = 0; i < field; ++i) {
        row += specs[i].type == FieldSpec::kText ? std::strlen(row) + 1 : 4;
    }
    return row;
}

inline uint32_t NumberAt(const char* row, const std::vector<FieldSpec>& specs, size_t field) {
    uint32_t v;
    std::memcpy(&v, FieldAt(row, specs, field), 4);
    return v;
}

inline std::string_view TextAt(const char* row, const std::vector<FieldSpec>& specs, size_t field) {
    return FieldAt(row, specs, field);
}

// Appends the file line of one row, CR LF included.
void AppendLine(std::string& out, const char* row, const std::vector<FieldSpec>& specs,
                std::string& scratch);

// The packed row of a line of `count` fields, of which `fields` holds the
// first specs.size() or all; error tells why there is none.
bool FieldsToRow(const std::vector<std::string>& fields, size_t count,
                 const std::vector<FieldSpec>& specs, std::string& row, std::string& error);

void NormalizeRecord(void* record, const std::vector<FieldSpec>& specs);

}  // namespace qvxdb
