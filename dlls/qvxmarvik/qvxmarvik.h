// The tenant store of the web-server edition: which tenants (operation
// groups) exist, where each keeps its data, and the rebuild of a tenant's
// databases from its panel and group tables.
//
// Calling protocol (as the suite's other outside libraries):
// - records are caller-owned fixed-size buffers, except the array that
//   QVXMV_TenantDB_EnumTenants hands out, which goes back to
//   QVXMV_TenantDB_FreeTenantData;
// - text fields are UTF-8 and zero-terminated;
// - results are nonzero for success; failures go to the program's log
//   (os::LogError);
// - every call works without QVXMV_Configuration_Initialize.
//
// The store is "MarvikTenants.db" (SQLite) in the data folder; a tenant's
// panel and group tables lie in <tenant folder>/Data/ETC. Schema and files:
// dlls/qvxmarvik/FORMAT.md.
//
// A tenant ID is used as a folder name (bundles, viewer status), so it must be
// one path component: not empty, no '/', not "." or "..". IDs that are not are
// refused when stored and treated as unknown when asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct QVXMV_TENANT_DATA {
    int32_t TenantNo;  // the store's number of the tenant, from 1
    char TenantId[256];
    char TenantName[512];
    char DataFolder[520];  // the tenant's data folder, absolute
    int32_t Reserved;
};
static_assert(sizeof(QVXMV_TENANT_DATA) == 1296);
static_assert(offsetof(QVXMV_TENANT_DATA, TenantId) == 4);
static_assert(offsetof(QVXMV_TENANT_DATA, TenantName) == 260);
static_assert(offsetof(QVXMV_TENANT_DATA, DataFolder) == 772);

// Opens the store, creating it when missing.
int QVXMV_Configuration_Initialize();

// Every tenant in the order they were added. *tenants receives an array of
// the count returned (null when 0); hand it back with
// QVXMV_TenantDB_FreeTenantData. A tenant whose record cannot be filled is
// listed with its ID only (QVXMV_TenantDB_GetTenant fails for it).
int QVXMV_TenantDB_EnumTenants(QVXMV_TENANT_DATA** tenants);
// Accepts null.
void QVXMV_TenantDB_FreeTenantData(QVXMV_TENANT_DATA* tenants);
// Nonzero when the tenant exists and its record could be filled.
int QVXMV_TenantDB_GetTenant(QVXMV_TENANT_DATA* tenant, const char* tenantId);

// Rebuilds "CommandDB.db", "DistributionDB.db", "PanelDB.db" and
// "PanelStatusDB.db" in the tenant's data folder from its Hosts.csv and
// Groups.csv (a missing table counts as empty). Each database is built beside
// its final name in one transaction and then renamed into place; an
// unreadable table changes nothing.
int QVXMV_TenantDB_RepairTenant(const char* tenantId);

// Adds a tenant, for tests and scripts (qvxmarvik-tool). dataFolder null or
// empty: <data folder>/GroupData/<ID>. The folder and its Data/ETC are
// created. Fails for an ID that exists or is not one path component, and
// for texts longer than their fields.
int QVXMV_TenantDB_AddTenant(const char* tenantId, const char* tenantName, const char* dataFolder);

namespace qvxmarvik {
// The tenants as QVXMV_TenantDB_EnumTenants lists them, telling a store that
// cannot be used (false, the reason logged) from one without tenants (true,
// none; also when there is no store), which that count cannot.
bool ListTenants(std::vector<QVXMV_TENANT_DATA>& tenants);
// One path component: not empty, no '/', not "." or "..", and no NUL.
bool IsValidTenantId(const char* tenantId);
// The tenant databases the import deletes and the repair rebuilds.
extern const char* const kTenantDatabases[4];
}  // namespace qvxmarvik
