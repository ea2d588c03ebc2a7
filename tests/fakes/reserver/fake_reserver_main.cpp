// fake_reserver <Reserve.csv> <host> <package path> <YYYY/MM/DD HH:MM:SS>
//               [power-on-first] [power-off-after] [schedule flag]
// Adds one reservation (a new ID) under the database lock, saves the table
// and posts WM_RESERVE_DATA_CHANGED to the reservation scheduler's window.
// Prints the new ID. Exit codes: 0 done, 1 bad arguments or table, 2 the
// row was saved but no scheduler window answered.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/datetime.h"
#include "os/messages.h"
#include "os/wm_messages.h"
#include "qvxdb/qvxdb.h"

namespace {

template <size_t N>
void Put(char (&field)[N], const char* text) {
    std::strncpy(field, text, N - 1);
}

int Flag(int argc, char** argv, int index) {
    return index < argc ? std::atoi(argv[index]) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: fake_reserver <Reserve.csv> <host> <path> <date time> ...\n");
        return 1;
    }
    const os::DateTime when = os::DateTime::Parse(argv[4]);
    if (!when.IsValid()) {
        std::fprintf(stderr, "fake_reserver: bad date and time '%s'\n", argv[4]);
        return 1;
    }
    QVXDB_RESERVE_DATA row{};
    Put(row.Title, "Reserved by fake_reserver");
    Put(row.Path, argv[3]);
    Put(row.Host, argv[2]);
    row.Year = when.Year();
    row.Month = when.Month();
    row.Day = when.Day();
    row.Hour = when.Hour();
    row.Minute = when.Minute();
    row.Second = when.Second();
    row.PowerOnFirst = Flag(argc, argv, 5);
    row.PowerOffAfter = Flag(argc, argv, 6);
    row.ScheduleFlag = Flag(argc, argv, 7);

    QVXDB_Lock();
    FILE* existing = std::fopen(argv[1], "r");
    const QVXDB_HANDLE table = QVXDB_OpenReserveTable(existing ? argv[1] : nullptr);
    if (existing) {
        std::fclose(existing);
    }
    const bool saved =
        table && QVXDB_InsertReserve(table, -1, &row) && QVXDB_SaveReserveTable(table, argv[1]);
    if (table) {
        QVXDB_CloseReserveTable(table);
    }
    QVXDB_Unlock();
    if (!saved) {
        std::fprintf(stderr, "fake_reserver: %s\n", QVXDB_GetLastErrorMessage());
        return 1;
    }
    std::printf("%d\n", row.Id);
    return os::PostMessageToClass("Lumelle_Tempora_ClassName", os::WM_RESERVE_DATA_CHANGED, 0, 0)
               ? 0
               : 2;
}
