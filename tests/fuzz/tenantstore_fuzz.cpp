// A damaged or hand-edited tenant store (MarvikTenants.db) under the calls
// the console and the repair make. The first byte chooses the form of the
// rest: even, the whole database file; odd, rows put into a store of the
// right schema (each row: a 64-bit tenant number, then the ID, the name and
// the folder, each a 16-bit length and that many bytes), so the record
// checks see hostile texts more often than page damage lets them. Besides
// crashes, hangs and leaks (the sanitizers), it stops when a listed tenant's
// ID lacks its terminator, a tenant that opens has an ID that is not one
// folder name or a folder that is not absolute, or a new tenant is added
// under an ID a row holds or opens with another folder than it was given.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "os/fileio.h"
#include "qvxmarvik/qvxmarvik.h"
#include "shared/datafolder.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Die;

namespace {

std::string g_data;

void RemoveStore(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        ::unlink((path + suffix).c_str());
    }
}

uint64_t TakeNumber(std::string_view& in, size_t n) {
    uint64_t v = 0;
    n = std::min(n, in.size());
    std::memcpy(&v, in.data(), n);
    in.remove_prefix(n);
    return v;
}

std::string_view TakeText(std::string_view& in) {
    const size_t length = std::min<size_t>(TakeNumber(in, 2), in.size());
    const std::string_view text = in.substr(0, length);
    in.remove_prefix(length);
    return text;
}

void InsertRows(const std::string& path, std::string_view in) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        Die("cannot open the new store");
    }
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int rows = 0; !in.empty() && rows < 32; ++rows) {
        const int64_t number = int64_t(TakeNumber(in, 8));
        const std::string_view id = TakeText(in);
        const std::string_view name = TakeText(in);
        const std::string_view folder = TakeText(in);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "INSERT OR IGNORE INTO tenant(tenant_no, tenant_id, name, "
                               "data_folder) VALUES(?1, ?2, ?3, ?4)",
                               -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(st, 1, number);
            sqlite3_bind_text(st, 2, id.data(), int(id.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 3, name.data(), int(name.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 4, folder.data(), int(folder.size()), SQLITE_STATIC);
            sqlite3_step(st);
        }
        sqlite3_finalize(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void CheckOpened(const QVXMV_TENANT_DATA& t) {
    if (!std::memchr(t.TenantId, 0, sizeof t.TenantId) ||
        !std::memchr(t.TenantName, 0, sizeof t.TenantName) ||
        !std::memchr(t.DataFolder, 0, sizeof t.DataFolder)) {
        Die("an opened tenant has a text without its terminator");
    }
    if (!qvxmarvik::IsValidTenantId(t.TenantId) || t.DataFolder[0] != '/') {
        Die("an opened tenant has an ID that is no folder name or a relative folder");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("tenantstore");
    if (!GetDataFolder(g_data, os::MAX_PATH_LONG, true)) {
        Die("no data folder");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string store = g_data + "/MarvikTenants.db";
    RemoveStore(store);
    os::RemoveTree(g_data + "/GroupData", g_data);
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        std::ofstream(store, std::ios::binary).write(rest.data(), std::streamsize(rest.size()));
    } else {
        if (!QVXMV_Configuration_Initialize()) {
            Die("cannot make a store");
        }
        InsertRows(store, rest);
    }

    QVXMV_TENANT_DATA* tenants = nullptr;
    const int count = QVXMV_TenantDB_EnumTenants(&tenants);
    bool newIdTaken = false;
    for (int i = 0; i < count; ++i) {
        if (!std::memchr(tenants[i].TenantId, 0, sizeof tenants[i].TenantId)) {
            Die("a listed tenant's ID lacks its terminator");
        }
        newIdTaken = newIdTaken || std::strcmp(tenants[i].TenantId, "fuzz-new") == 0;
        QVXMV_TENANT_DATA opened{};
        if (QVXMV_TenantDB_GetTenant(&opened, tenants[i].TenantId)) {
            CheckOpened(opened);
        }
    }
    QVXMV_TenantDB_FreeTenantData(tenants);

    // A tenant added beside the rows opens as it was added; one whose ID a
    // row holds already is refused.
    const bool added = QVXMV_TenantDB_AddTenant("fuzz-new", "New", nullptr) != 0;
    if (added && newIdTaken) {
        Die("a tenant ID was added twice");
    }
    QVXMV_TENANT_DATA opened{};
    if (added) {
        if (!QVXMV_TenantDB_GetTenant(&opened, "fuzz-new")) {
            Die("an added tenant does not open");
        }
        CheckOpened(opened);
        if (std::string(opened.DataFolder) != g_data + "/GroupData/fuzz-new") {
            Die("an added tenant opens with another folder");
        }
    }
    return 0;
}
