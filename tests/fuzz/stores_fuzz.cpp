// Fuzzes the readers of the schedule, timetable, program and interrupt-list
// files with whole file contents, read as each of the four: what a reader
// accepts is written out again, and that file must read back the same and
// write the same text. Besides crashes, hangs and leaks (the sanitizers), it
// stops when a file written by the writers is refused or reads back changed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os/fileio.h"
#include "qvxdb/store.h"
#include "tests/fuzz/fuzzsupport.h"

using namespace qvxdb;

namespace {

using fuzzsupport::Die;

// A written text has each CR or LF as a blank.
std::string AsWritten(std::string text) {
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text;
}

void BlankField(char* field, size_t width) {
    for (size_t i = 0; i < width && field[i]; ++i) {
        if (field[i] == '\r' || field[i] == '\n') {
            field[i] = ' ';
        }
    }
}

template <class Record>
bool SameRecords(std::vector<Record> expected, const std::vector<Record>& back,
                 char (Record::*text)[520]) {
    if (expected.size() != back.size()) {
        return false;
    }
    for (size_t i = 0; i < back.size(); ++i) {
        BlankField(expected[i].*text, sizeof(expected[i].*text));
        if (std::memcmp(&expected[i], &back[i], sizeof(Record)) != 0) {
            return false;
        }
    }
    return true;
}

bool Same(const ScheduleFile& a, const ScheduleFile& b) {
    return AsWritten(a.name) == b.name && a.value == b.value &&
           SameRecords(a.days, b.days, &QVXDB_SCHEDULE_DAY::TimetableFile);
}

bool Same(const TimetableFile& a, const TimetableFile& b) {
    return AsWritten(a.name) == b.name && a.tag == b.tag &&
           SameRecords(a.items, b.items, &QVXDB_TIMETABLE_ITEM::ProgramFile);
}

bool Same(const ProgramFile& a, const ProgramFile& b) {
    if (AsWritten(a.name) != b.name || a.tag != b.tag || a.playTime != b.playTime || a.x != b.x ||
        a.y != b.y || a.w != b.w || a.h != b.h || AsWritten(a.thumbnail) != b.thumbnail ||
        a.panes.size() != b.panes.size()) {
        return false;
    }
    for (size_t i = 0; i < a.panes.size(); ++i) {
        const Pane& p = a.panes[i];
        const Pane& q = b.panes[i];
        if (p.enable != q.enable || p.x != q.x || p.y != q.y || p.w != q.w || p.h != q.h ||
            p.mute != q.mute || p.items.size() != q.items.size()) {
            return false;
        }
        for (size_t j = 0; j < p.items.size(); ++j) {
            if (p.items[j].type != q.items[j].type ||
                AsWritten(p.items[j].dataPath) != q.items[j].dataPath) {
                return false;
            }
        }
    }
    return true;
}

bool Same(const InterruptListFile& a, const InterruptListFile& b) {
    return SameRecords(a.items, b.items, &QVXDB_INTERRUPT_ITEM::ProgramFile);
}

// Reads the input as one kind; what is accepted must survive a write and a
// second read, and the second write must give the same text.
template <class File>
void RoundTrip(const std::string& path, bool (*read)(const std::string&, File&, std::string&),
               std::string (*format)(const File&)) {
    File first;
    std::string error;
    if (!read(path, first, error)) {
        return;
    }
    const std::string text = format(first);
    const std::string copy = fuzzsupport::PathOf("written");
    if (!os::WriteFileAtomic(copy, text)) {
        Die("cannot write the copy");
    }
    File second;
    if (!read(copy, second, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        Die("a written file is refused");
    }
    if (!Same(first, second)) {
        Die("a written file reads back changed");
    }
    if (format(second) != text) {
        Die("writing what was read back gives another text");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("stores");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::WriteInput("input", data, size);
    RoundTrip<ScheduleFile>(path, ReadSchedule, FormatSchedule);
    RoundTrip<TimetableFile>(path, ReadTimetable, FormatTimetable);
    RoundTrip<ProgramFile>(path, ReadProgram, FormatProgram);
    RoundTrip<InterruptListFile>(path, ReadInterruptList, FormatInterruptList);
    return 0;
}
