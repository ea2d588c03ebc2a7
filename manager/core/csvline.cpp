/*
 * Turns single fields into CSV text and back. The writer appends to a string owned by the caller,
 * which must outlive it and ends each line itself. The reader owns a copy of its line and moves a
 * cursor through it, so fields must be read in the order they were written.
 */
#include "manager/core/csvline.h"

#include <charconv>

#include "os/text.h"
#include "shared/filefuncs.h"

void CCsvLineWriter::Text(const std::string& text, bool last) {
    EscapeCsvField(m_escaped, text);
    m_out += m_escaped;
    if (!last) {
        m_out += ',';
    }
}

void CCsvLineWriter::Int(int value, bool last) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // std::to_chars writes no terminating zero, so the end pointer sets the length.
    m_out.append(buffer, result.ptr);
    if (!last) {
        m_out += ',';
    }
}

void CCsvLineWriter::Date(const os::DateTime& date, bool last) {
    const os::DateTime& shown = date.IsValid() ? date : os::DateTime::NoDate();
    // "%Y/%m/%d %H:%M:%S", formatted by hand: the state files hold many dates.
    char buffer[20];
    const int year = shown.Year();
    buffer[0] = char('0' + year / 1000 % 10);
    buffer[1] = char('0' + year / 100 % 10);
    buffer[2] = char('0' + year / 10 % 10);
    buffer[3] = char('0' + year % 10);
    const int parts[] = {shown.Month(), shown.Day(), shown.Hour(), shown.Minute(), shown.Second()};
    const char separators[] = {'/', '/', ' ', ':', ':'};
    for (int i = 0; i < 5; ++i) {
        // Each part takes three bytes after the year: i = 0 fills 4 to 6, i = 4 fills 16 to 18, 19
        // in all.
        buffer[4 + i * 3] = separators[i];
        buffer[5 + i * 3] = char('0' + parts[i] / 10 % 10);
        buffer[6 + i * 3] = char('0' + parts[i] % 10);
    }
    m_out.append(buffer, 19);
    if (!last) {
        m_out += ',';
    }
}

CCsvLineReader::CCsvLineReader(std::string line) : m_line(std::move(line)) {
    m_cursor = m_line.empty() ? nullptr : m_line.c_str();
}

void CCsvLineReader::Reset(std::string_view line) {
    m_line.assign(line);
    // The cursor points into m_line, so it must be set again after each assignment. Null means no
    // field is left, which is where an empty line starts.
    m_cursor = m_line.empty() ? nullptr : m_line.c_str();
}

const std::string& CCsvLineReader::NextField() {
    m_cursor = ReadCsvField(m_field, m_cursor);
    return m_field;
}

std::string CCsvLineReader::Text() {
    return NextField();
}

int CCsvLineReader::Int() {
    return os::ParseLeadingInt(NextField());
}

os::DateTime CCsvLineReader::Date() {
    os::DateTime date = os::DateTime::Parse(NextField());
    return date.IsValid() ? date : os::DateTime::NoDate();
}
