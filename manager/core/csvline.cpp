#include "manager/core/csvline.h"

#include <cctype>
#include <climits>
#include <cstdio>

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
    int n = std::snprintf(buffer, sizeof buffer, "%d", value);
    m_out.append(buffer, size_t(n));
    if (!last) {
        m_out += ',';
    }
}

void CCsvLineWriter::Date(const os::DateTime& date, bool last) {
    const os::DateTime& shown = date.IsValid() ? date : os::DateTime::NoDate();
    char buffer[32];
    int n = std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d:%02d", shown.Year(),
                          shown.Month(), shown.Day(), shown.Hour(), shown.Minute(), shown.Second());
    m_out.append(buffer, size_t(n));
    if (!last) {
        m_out += ',';
    }
}

CCsvLineReader::CCsvLineReader(std::string line) : m_line(std::move(line)) {
    m_cursor = m_line.empty() ? nullptr : m_line.c_str();
}

std::string CCsvLineReader::Text() {
    std::string field;
    m_cursor = ReadCsvField(field, m_cursor);
    return field;
}

int CCsvLineReader::Int() {
    return ParseCsvInt(Text());
}

os::DateTime CCsvLineReader::Date() {
    os::DateTime date = os::DateTime::Parse(Text());
    return date.IsValid() ? date : os::DateTime::NoDate();
}

int ParseCsvInt(const std::string& text) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        if (value <= LLONG_MAX / 10 - 10) {
            value = value * 10 + (*p - '0');
        }
        ++p;
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return int(value);
}
