// The tenant store "MarvikTenants.db": one SQLite file in the data folder,
// opened for each call (WAL, busy time-out), every value bound.
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "os/fileio.h"
#include "os/logsink.h"
#include "os/text.h"
#include "qvxmarvik/internal.h"
#include "qvxmarvik/qvxmarvik.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"

namespace qvxmarvik {

const char* const kTenantDatabases[4] = {"CommandDB.db", "DistributionDB.db", "PanelDB.db",
                                         "PanelStatusDB.db"};

bool IsValidTenantId(const char* tenantId) {
    if (!tenantId || !*tenantId) {
        return false;
    }
    if (std::strchr(tenantId, '/')) {
        return false;
    }
    return std::strcmp(tenantId, ".") != 0 && std::strcmp(tenantId, "..") != 0;
}

bool Db::Open(const std::string& path, bool create) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (create) {
        flags |= SQLITE_OPEN_CREATE;
    }
    return sqlitedb::Db::Open(path, flags, kBusyTimeoutMs);
}

namespace {

constexpr const char* kStoreName = "MarvikTenants.db";

constexpr const char* kStoreSchema =
    "CREATE TABLE IF NOT EXISTS tenant("
    " tenant_no INTEGER PRIMARY KEY AUTOINCREMENT,"
    " tenant_id TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL DEFAULT '',"
    " data_folder TEXT NOT NULL);";

std::string StorePath() {
    std::string folder;
    if (!GetDataFolder(folder, os::MAX_PATH_LONG, false)) {
        os::LogError("[QVXMarvik] the data folder cannot be found");
        return std::string();
    }
    return os::JoinPath(folder, kStoreName);
}

enum class StoreState { kOpen, kMissing, kRefused };

// With create set the store is made when missing; without it a missing
// store is simply empty (kMissing, nothing logged). kRefused is logged.
StoreState OpenStore(Db& db, bool create) {
    std::string path = StorePath();
    if (path.empty()) {
        return StoreState::kRefused;
    }
    if (!create && !os::PathExists(path)) {
        return StoreState::kMissing;
    }
    if (!db.Open(path, create)) {
        return StoreState::kRefused;
    }
    if (const std::string foreign = db.ForeignSchemaObject(kStoreSchema); !foreign.empty()) {
        os::LogError("[QVXMarvik] \"" + path + "\" is not used: it holds " + foreign +
                     ", which the store does not make");
        return StoreState::kRefused;
    }
    if (create && !(db.Exec("PRAGMA journal_mode=WAL;") && db.Exec(kStoreSchema) &&
                    db.Exec("PRAGMA user_version=1;"))) {
        return StoreState::kRefused;
    }
    return StoreState::kOpen;
}

// Copies text into a field when it fits whole (cut texts would name another
// tenant or folder).
bool PutField(char* field, size_t width, const std::string& text) {
    if (text.size() >= width || text.find('\0') != std::string::npos) {
        return false;
    }
    std::memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

// A column's text with every byte the store holds: a zero byte in it stays,
// so PutField refuses the text instead of taking it cut at the zero.
std::string WholeText(const Stmt& row, int column) {
    return std::string(row.ColumnBlob(column));
}

// A row for the log: its tenant number and as much of its ID as can be
// shown on one line, control bytes, quotes and backslashes escaped.
std::string RowName(const Stmt& row) {
    constexpr size_t kShown = 64;
    const std::string_view id = row.ColumnBlob(1);
    const size_t shown = os::Utf8CutLength(id, kShown);
    std::string out = "row " + std::to_string(row.ColumnInt(0)) + " (ID \"";
    for (const char c : id.substr(0, shown)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '"' || c == '\\') {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out + (shown < id.size() ? "...\")" : "\")");
}

// Fills a record from a row (tenant_no, tenant_id, name, data_folder).
// Returns why the row cannot describe a usable tenant, or nullptr. The ID
// and the folder name files, so they are taken whole; the name is only
// shown, and is read up to a zero byte as any text of a record is.
const char* FillRecord(const Stmt& row, QVXMV_TENANT_DATA& out) {
    out = QVXMV_TENANT_DATA{};
    out.TenantNo = int32_t(row.ColumnInt(0));
    const std::string id = WholeText(row, 1);
    const std::string folder = WholeText(row, 3);
    if (!PutField(out.TenantId, sizeof out.TenantId, id)) {
        return "its ID is longer than 255 bytes or holds a zero byte";
    }
    if (!IsValidTenantId(id.c_str())) {
        return "its ID is not one folder name";
    }
    if (!PutField(out.TenantName, sizeof out.TenantName, row.ColumnText(2))) {
        return "its name is longer than 511 bytes";
    }
    if (folder.empty() || folder[0] != '/') {
        return "its folder is not an absolute path";
    }
    if (!PutField(out.DataFolder, sizeof out.DataFolder, folder)) {
        return "its folder is longer than 519 bytes or holds a zero byte";
    }
    return nullptr;
}

}  // namespace

}  // namespace qvxmarvik

using namespace qvxmarvik;

int QVXMV_Configuration_Initialize() {
    Db db;
    return OpenStore(db, true) == StoreState::kOpen ? 1 : 0;
}

namespace qvxmarvik {

bool ListTenants(std::vector<QVXMV_TENANT_DATA>& list) {
    list.clear();
    Db db;
    switch (OpenStore(db, false)) {
        case StoreState::kMissing:
            return true;
        case StoreState::kRefused:
            return false;
        case StoreState::kOpen:
            break;
    }
    Stmt rows(db, "SELECT tenant_no, tenant_id, name, data_folder FROM tenant ORDER BY tenant_no");
    if (!rows.Ok()) {
        return false;
    }
    int rc;
    while ((rc = rows.Step()) == SQLITE_ROW) {
        QVXMV_TENANT_DATA record{};
        if (FillRecord(rows, record)) {
            // Listed by ID only, so the caller can say which tenant it could
            // not read; an ID that does not fit its field, or would be
            // another tenant's when cut at a zero byte, is left out.
            std::string id = WholeText(rows, 1);
            record = QVXMV_TENANT_DATA{};
            record.TenantNo = int32_t(rows.ColumnInt(0));
            if (!PutField(record.TenantId, sizeof record.TenantId, id)) {
                os::LogError("[QVXMarvik] the tenant " + RowName(rows) +
                             " is left out: its ID is longer than 255 bytes or holds a zero byte");
                continue;
            }
        }
        list.push_back(record);
    }
    if (rc != SQLITE_DONE) {
        db.LogFailure("cannot list the tenants");
        list.clear();
        return false;
    }
    return true;
}

}  // namespace qvxmarvik

int QVXMV_TenantDB_EnumTenants(QVXMV_TENANT_DATA** tenants) {
    if (!tenants) {
        return 0;
    }
    *tenants = nullptr;
    std::vector<QVXMV_TENANT_DATA> list;
    if (!ListTenants(list) || list.empty()) {
        return 0;
    }
    *tenants = new QVXMV_TENANT_DATA[list.size()];
    std::memcpy(*tenants, list.data(), list.size() * sizeof(QVXMV_TENANT_DATA));
    return int(list.size());
}

void QVXMV_TenantDB_FreeTenantData(QVXMV_TENANT_DATA* tenants) {
    delete[] tenants;
}

int QVXMV_TenantDB_GetTenant(QVXMV_TENANT_DATA* tenant, const char* tenantId) {
    if (!tenant || !IsValidTenantId(tenantId)) {
        return 0;
    }
    Db db;
    if (OpenStore(db, false) != StoreState::kOpen) {
        return 0;
    }
    Stmt row(db, "SELECT tenant_no, tenant_id, name, data_folder FROM tenant WHERE tenant_id = ?1");
    if (!row.Ok() || row.Text(1, tenantId).Step() != SQLITE_ROW) {
        return 0;
    }
    QVXMV_TENANT_DATA record{};
    if (const char* why = FillRecord(row, record)) {
        os::LogError("[QVXMarvik] the record of the tenant " + RowName(row) +
                     " cannot be read: " + why);
        return 0;
    }
    *tenant = record;
    return 1;
}

int QVXMV_TenantDB_AddTenant(const char* tenantId, const char* tenantName, const char* dataFolder) {
    if (!IsValidTenantId(tenantId) || std::strlen(tenantId) >= sizeof QVXMV_TENANT_DATA::TenantId) {
        os::LogError("[QVXMarvik] a tenant ID must be one folder name of at most 255 bytes");
        return 0;
    }
    std::string name = tenantName ? tenantName : "";
    std::string folder = dataFolder ? dataFolder : "";
    if (folder.empty()) {
        std::string data;
        if (!GetDataFolder(data, os::MAX_PATH_LONG, true)) {
            os::LogError("[QVXMarvik] the data folder cannot be found");
            return 0;
        }
        folder = os::JoinPath(os::JoinPath(data, "GroupData"), tenantId);
    }
    if (folder[0] != '/' || folder.size() >= sizeof QVXMV_TENANT_DATA::DataFolder ||
        name.size() >= sizeof QVXMV_TENANT_DATA::TenantName) {
        os::LogError(
            "[QVXMarvik] the tenant's name or folder is too long, or the folder is "
            "not an absolute path");
        return 0;
    }
    if (CreateFolderPath(os::JoinPath(folder, kPanelTableFolder)) != os::S_OK) {
        os::LogError("[QVXMarvik] cannot create the tenant folder \"" + folder + "\"");
        return 0;
    }
    Db db;
    if (OpenStore(db, true) != StoreState::kOpen) {
        return 0;
    }
    Stmt insert(db, "INSERT INTO tenant(tenant_id, name, data_folder) VALUES(?1, ?2, ?3)");
    return insert.Ok() &&
                   insert.Text(1, tenantId).Text(2, name.c_str()).Text(3, folder.c_str()).Run()
               ? 1
               : 0;
}
