// Fuzzes the acceptance list's reading of what viewers wrote into the
// viewer-information database: each input line is one viewer (ID,
// distribution type, MAC address, FTP account, password and port, separated
// by tabs), stored as a viewer would store it, then judged against a small
// panel table, re-judged after the first row is deleted, and read back for
// registration. Besides crashes (the sanitizers), it stops when a verdict
// and its flags disagree, a password is shown, or a viewer's registration
// values come from another row than its own.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "manager/core/acceptance.h"
#include "manager/core/paneldialogs.h"
#include "qvxdb/qvxdb.h"
#include "qvxsqlite/qvxsqlite.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Die;

namespace {

std::string g_db;
std::string g_hosts;

void AddPanel(QVXDB_HANDLE table, const char* key, const char* mac) {
    QVXDB_HOST_DATA r{};
    std::strcpy(r.Name, key);
    std::strcpy(r.HostKey, key);
    std::strcpy(r.MacAddress, mac);
    QVXDB_InsertHost(table, -1, &r);
}

std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    for (;;) {
        const size_t at = text.find(separator);
        parts.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

void CheckRows(const std::vector<marvik::AcceptanceRow>& rows) {
    for (const marvik::AcceptanceRow& row : rows) {
        const bool isNew = (row.flags & marvik::kRowNew) != 0;
        const bool conflict = (row.flags & marvik::kRowConflict) != 0;
        const bool duplicate = (row.flags & marvik::kRowDuplicateWaiting) != 0;
        switch (row.verdictId) {
            case 242:
                if (!isNew || !conflict)
                    Die("242 without its flags");
                break;
            case 243:
                if (!isNew || conflict || !duplicate)
                    Die("243 without its flags");
                break;
            case 244:
                if (!isNew || conflict || duplicate)
                    Die("a clean new row carries a mark");
                break;
            case 245:
                if (isNew || !conflict)
                    Die("245 without its flags");
                break;
            case 246:
                if (isNew || conflict || !duplicate)
                    Die("246 without its flags");
                break;
            case 247:
                if (isNew || conflict || duplicate)
                    Die("a clean update carries a mark");
                break;
            default:
                Die("a verdict outside 242-247");
        }
        if (row.password != "*****" && row.password != "N/A") {
            Die("a password is shown");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("acceptance");
    g_db = fuzzsupport::PathOf("ViewerInfo.db");
    g_hosts = fuzzsupport::PathOf("Hosts.csv");
    QVXDB_HANDLE table = QVXDB_OpenHostTable(nullptr);
    AddPanel(table, "@known", "00AB00CD0001");
    AddPanel(table, "host-a", "00AB00CD0002");
    AddPanel(table, "@nomac", "");
    if (!QVXDB_SaveHostTable(table, g_hosts.c_str())) {
        Die("cannot write the panel table");
    }
    QVXDB_CloseHostTable(table);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ::unlink(g_db.c_str());
    if (!QVXSQLITE_MigrateDB(g_db.c_str())) {
        Die("cannot make the database");
    }
    const std::string input(reinterpret_cast<const char*>(data), size);
    // At most 16 viewers from the first 64 lines: each line opens the
    // database, so thousands of empty lines would cost a second.
    int stored = 0;
    int tried = 0;
    for (const std::string& line : Split(input, '\n')) {
        if (stored == 16 || tried++ == 64) {
            break;
        }
        std::vector<std::string> f = Split(line, '\t');
        f.resize(6);
        stored += QVXSQLITE_SetRequestForAcceptance(g_db.c_str(), f[0].c_str(), f[1].c_str(),
                                                    f[2].c_str(), f[3].c_str(), f[4].c_str(),
                                                    f[5].c_str()) != 0;
    }
    const marvik::CViewerInfoDbDll dll;
    std::vector<marvik::AcceptanceRow> rows = marvik::JudgeWaitingViewers(dll, g_db, g_hosts, {});
    CheckRows(rows);

    marvik::RegisterArrays arrays;
    for (const marvik::AcceptanceRow& row : rows) {
        marvik::AddRegisterRow(dll, g_db, row.viewerId, CInstallSettings{}, arrays);
        const size_t i = arrays.viewerId.size() - 1;
        if (arrays.panelKind.size() != i + 1 || arrays.macAddress.size() != i + 1 ||
            arrays.ftpUser.size() != i + 1 || arrays.ftpPassword.size() != i + 1 ||
            arrays.ftpPort.size() != i + 1) {
            Die("the register arrays differ in length");
        }
        // The row read back by the viewer's ID is its own.
        if ((row.distTypeId == 248) != (arrays.panelKind[i] == marvik::kPullPluginId) ||
            arrays.macAddress[i] != row.macKey) {
            Die("a viewer's registration values come from another row");
        }
    }
    if (!rows.empty()) {
        rows.erase(rows.begin());
        marvik::RejudgeAfterDelete(rows);
        CheckRows(rows);
    }
    return 0;
}
