// qvxmarvik-tool: lists and adds tenants of the tenant store, for scripts,
// test fixtures and operators setting up a server.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qvxmarvik/qvxmarvik.h"
#include "shared/datafolder.h"

namespace {

const char kUsage[] =
    "Usage: qvxmarvik-tool <command>\n"
    "  list                               the tenants: number, ID, name, data folder\n"
    "  add <ID> <name> [<data folder>]    adds a tenant; the folder defaults to\n"
    "                                     <data folder>/GroupData/<ID>\n"
    "Exit status: 0 done (a store without tenants lists nothing), 1 failed (the\n"
    "reason on standard error), 2 usage.\n";

// A store that cannot be used is a failure, not an empty list: the store's
// reason reaches standard error through the log, which goes there in this
// program.
int List() {
    std::vector<QVXMV_TENANT_DATA> tenants;
    if (!qvxmarvik::ListTenants(tenants)) {
        std::fprintf(stderr, "qvxmarvik-tool: the tenant store cannot be read\n");
        return 1;
    }
    for (const QVXMV_TENANT_DATA& t : tenants) {
        std::printf("%d\t%s\t%s\t%s\n", t.TenantNo, t.TenantId, t.TenantName, t.DataFolder);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string data;
    if (!GetDataFolder(data, os::MAX_PATH_LONG, true)) {
        std::fprintf(stderr, "qvxmarvik-tool: the data folder cannot be found\n");
        return 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "list") == 0) {
        return List();
    }
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "add") == 0) {
        if (!QVXMV_TenantDB_AddTenant(argv[2], argv[3], argc == 5 ? argv[4] : nullptr)) {
            std::fprintf(stderr, "qvxmarvik-tool: the tenant \"%s\" was not added\n", argv[2]);
            return 1;
        }
        return 0;
    }
    std::fputs(kUsage, stderr);
    return 2;
}
