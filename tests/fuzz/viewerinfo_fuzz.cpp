// Fuzzes the viewer-information database's table query with the column
// list and condition texts other programs pass, and the address a viewer
// reports. An input is the column list, a zero byte, the condition (none
// when no zero byte follows the list) and, after a second zero byte, an
// address. Besides crashes, hangs and leaks (the sanitizers), it stops when
// a query answers with another shape than it asked for, rows that differ in
// the column of their condition, or changes the rows; or when an address
// reads back with an octet out of range, or when the kept reader finds a
// viewer by an ID that is not in the database.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "os/text.h"
#include "qvxsqlite/qvxsqlite.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Die;

namespace {

std::string g_db;
int g_rowCount = 0;

int CountRows() {
    char** table = nullptr;
    int rows = 0, cols = 0;
    if (!QVXSQLITE_GetViewerInfoTable(g_db.c_str(), &table, &rows, &cols, "viewerid", nullptr)) {
        Die("the rows cannot be counted");
    }
    QVXSQLITE_FreeViewerInfoTable(table);
    return rows;
}

void Query(const std::string& columns, const std::string* condition) {
    char** table = nullptr;
    int rows = -1, cols = -1;
    if (!QVXSQLITE_GetViewerInfoTable(g_db.c_str(), &table, &rows, &cols, columns.c_str(),
                                      condition ? condition->c_str() : nullptr)) {
        if (table) {
            Die("a refused query handed out a table");
        }
        return;
    }
    // The header row names the columns asked for, in order.
    int asked = 0;
    std::string_view list(columns);
    for (;;) {
        const size_t comma = list.find(',');
        if (asked >= cols || table[asked] != os::TrimBlanks(list.substr(0, comma))) {
            Die("the header row differs from the columns asked for");
        }
        ++asked;
        if (comma == std::string_view::npos) {
            break;
        }
        list.remove_prefix(comma + 1);
    }
    if (asked != cols || rows < 0 || rows > g_rowCount) {
        Die("a query answered with another shape");
    }
    // Every row shares the value of the condition's column.
    if (condition) {
        const std::string_view column =
            os::TrimBlanks(std::string_view(*condition).substr(0, condition->find('=')));
        for (int c = 0; c < cols; ++c) {
            if (table[c] != column) {
                continue;
            }
            for (int r = 2; r <= rows; ++r) {
                if (std::string_view(table[r * cols + c]) != table[cols + c]) {
                    Die("rows that differ in the condition's column matched it");
                }
            }
        }
    }
    QVXSQLITE_FreeViewerInfoTable(table);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("viewerinfo");
    g_db = fuzzsupport::PathOf("ViewerInfo.db");
    if (!QVXSQLITE_MigrateDB(g_db.c_str()) ||
        !QVXSQLITE_SetRequestForAcceptance(g_db.c_str(), "@viewer-1", "PULL", "00AB00CD0001",
                                           "ftpuser", "secret", "21") ||
        !QVXSQLITE_SetRequestForAcceptance(g_db.c_str(), "o'brien", "PUSH", "", "", "", "") ||
        !QVXSQLITE_UpdateIPAddress(g_db.c_str(), "@viewer-1", "192.168.0.10") ||
        !QVXSQLITE_UpdateProtocol(g_db.c_str(), "o'brien", "https") ||
        !QVXSQLITE_UpdateNextAccessTime(g_db.c_str(), "fuzz", 2026, 12, 14, 7, 30, 0, -5)) {
        Die("cannot fill the database");
    }
    g_rowCount = CountRows();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const size_t first = rest.find('\0');
    const std::string columns(rest.substr(0, first));
    if (first == std::string_view::npos) {
        Query(columns, nullptr);
        return 0;
    }
    rest.remove_prefix(first + 1);
    const size_t second = rest.find('\0');
    const std::string condition(rest.substr(0, second));
    Query(columns, &condition);
    // The manager's kept reader, with the condition text as a viewer ID:
    // only the rows filled above are ever found.
    static qvxsqlite::ViewerReader reader(g_db);
    int octets[4] = {}, time[6] = {}, offset = 0;
    if (reader.GetIPAddress(condition, octets, time) && condition != "@viewer-1" &&
        condition != "fuzz") {
        Die("the kept reader found an address of a viewer that has none");
    }
    if (reader.GetNextAccessTime(condition, time, offset) && condition != "@viewer-1" &&
        condition != "o'brien" && condition != "fuzz") {
        Die("the kept reader found a viewer that is not there");
    }

    if (second != std::string_view::npos) {
        const std::string address(rest.substr(second + 1));
        if (QVXSQLITE_UpdateIPAddress(g_db.c_str(), "fuzz", address.c_str())) {
            int o[4] = {-1, -1, -1, -1};
            if (!QVXSQLITE_GetIPAddressByViewerID(g_db.c_str(), "fuzz", &o[0], &o[1], &o[2], &o[3],
                                                  nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr)) {
                Die("an address that was stored cannot be read back");
            }
            for (int octet : o) {
                if (octet < 0 || octet > 255) {
                    Die("an address reads back with an octet out of range");
                }
            }
        }
    }
    if (CountRows() != g_rowCount) {
        Die("the rows changed");
    }
    return 0;
}
