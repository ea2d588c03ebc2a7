// Line writer and reader of the manager's own CSV files: no header, no
// quotes, texts escaped with EscapeCsvField, integers "%d", dates
// "%Y/%m/%d %H:%M:%S", every line ended by CR LF. Readers accept LF or CR LF
// and treat a field missing at the end of a line as empty (text "", integer
// 0, date 1900-01-01 00:00:00).
#pragma once

#include <string>
#include <string_view>

#include "os/datetime.h"
#include "os/text.h"

class CCsvLineWriter {
public:
    explicit CCsvLineWriter(std::string& out) : m_out(out) {}
    // Each writes the field and, unless `last`, a comma after it.
    void Text(const std::string& text, bool last = false);
    void Int(int value, bool last = false);
    // An invalid date is written as the reset date.
    void Date(const os::DateTime& date, bool last = false);
    void EndLine() { m_out += "\r\n"; }

private:
    std::string& m_out;
    std::string m_escaped;
};

class CCsvLineReader {
public:
    explicit CCsvLineReader(std::string line);
    // Starts over on another line, reusing this reader's memory.
    void Reset(std::string_view line);
    std::string Text();
    // atoi's reading: leading blanks, a sign, digits; anything else gives 0.
    // Out-of-range values saturate.
    int Int();
    // A field that is not a date reads as the reset date.
    os::DateTime Date();
    // True once the line has no further field.
    bool AtEnd() const { return m_cursor == nullptr; }

private:
    // The next field in m_field, which numbers and dates are read from
    // without a string of their own.
    const std::string& NextField();

    std::string m_line;
    const char* m_cursor;
    std::string m_field;
};

// Calls `onLine` with each line of `data` that is not empty, without its
// CR LF or LF.
template <typename F>
void ForEachCsvLine(std::string_view data, F&& onLine) {
    os::ForEachLine(data, [&](std::string_view line) {
        if (!line.empty()) {
            onLine(line);
        }
    });
}
