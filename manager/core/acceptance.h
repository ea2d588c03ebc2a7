// Viewer PCs that ask to be registered, without windows: the binding of the
// viewer-information database's functions, the number of viewers waiting,
// the verdict of each waiting viewer against the panel table (new or
// update, with conflicts), re-judging after rows are deleted, and the
// values a chosen viewer is registered with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "manager/core/docsettings.h"

namespace marvik {

constexpr const char* kViewerInfoDbName = "ViewerInfo.db";
constexpr const char* kAcceptanceColumns =
    "viewerid,disttype,reqtime,macaddr,ftpaccount,ftppassword,ftpport";
constexpr const char* kAcceptanceCondition = "request=1";

// The database's functions as the manager binds them. Those this build
// does not have stay null, and every call through a null one is skipped.
class CViewerInfoDbDll {
public:
    using Unbound = void (*)();
    using MigrateFn = int (*)(const char*);
    using UpdateIpFn = int (*)(const char*, const char*, const char*);
    using UpdateNextFn = int (*)(const char*, const char*, int, int, int, int, int, int, int);
    using UpdateProtocolFn = int (*)(const char*, const char*, const char*);
    using GetIpFn = int (*)(const char*, const char*, int*, int*, int*, int*, int*, int*, int*,
                            int*, int*, int*);
    using GetNextFn = int (*)(const char*, const char*, int*, int*, int*, int*, int*, int*, int*);
    using GetProtocolFn = int (*)(const char*, const char*, char*, int);
    using DeleteOldFn = int (*)(const char*, int);
    using GetTableFn = int (*)(const char*, char***, int*, int*, const char*, const char*);
    using FreeTableFn = void (*)(char**);
    using DeleteFn = int (*)(const char*, const char*);
    using SetRequestFn = int (*)(const char*, const char*, const char*, const char*, const char*,
                                 const char*, const char*);
    using ResetFlagFn = int (*)(const char*, const char*);

    CViewerInfoDbDll();
    virtual ~CViewerInfoDbDll() = default;

    MigrateFn MigrateDB = nullptr;
    Unbound MigrateDB_Tenant = nullptr;
    UpdateIpFn UpdateIPAddress = nullptr;
    Unbound UpdateIPAddress_Tenant = nullptr;
    UpdateNextFn UpdateNextAccessTime = nullptr;
    Unbound UpdateNextAccessTime_Tenant = nullptr;
    UpdateProtocolFn UpdateProtocol = nullptr;
    Unbound UpdateProtocol_Tenant = nullptr;
    GetIpFn GetIPAddressByViewerID = nullptr;
    Unbound GetIPAddressByViewerID_Tenant = nullptr;
    GetNextFn GetNextAccessTimeByViewerID = nullptr;
    Unbound GetNextAccessTimeByViewerID_Tenant = nullptr;
    GetProtocolFn GetProtocolByViewerID = nullptr;
    Unbound GetProtocolByViewerID_Tenant = nullptr;
    DeleteOldFn DeleteOldViewerInfo = nullptr;
    Unbound DeleteOldViewerInfo_Tenant = nullptr;
    GetTableFn GetViewerInfoTable = nullptr;
    Unbound GetViewerInfoTable_Tenant = nullptr;
    FreeTableFn FreeViewerInfoTable = nullptr;
    DeleteFn DeleteViewerInfo = nullptr;
    Unbound DeleteViewerInfo_Tenant = nullptr;
    SetRequestFn SetRequestForAcceptance = nullptr;
    Unbound SetRequestForAcceptance_Tenant = nullptr;
    ResetFlagFn ResetRequestFlag = nullptr;
    Unbound ResetRequestFlag_Tenant = nullptr;
};

// The viewers waiting (request 1), or -1 without the database, without the
// table function, or when the read fails (a log line).
int GetPendingAcceptanceCount(const CViewerInfoDbDll& dll, const std::string& dbPath);

constexpr uint32_t kRowIndexMask = 0x0FFF;
constexpr uint32_t kRowNew = 0x1000;
constexpr uint32_t kRowConflict = 0x2000;
constexpr uint32_t kRowDuplicateWaiting = 0x4000;

// One row of the acceptance list.
struct AcceptanceRow {
    int index = 0;       // the row's place in the list
    uint32_t flags = 0;  // kRowNew, kRowConflict, kRowDuplicateWaiting
    std::string viewerId;
    int verdictId = 0;  // 242-247
    std::string verdict;
    std::vector<std::string> verdictArgs;
    std::string time;      // column 2
    int distTypeId = 0;    // 248 pull, 249 push
    std::string mac;       // column 4 as shown
    std::string macKey;    // the MAC with its quotes trimmed
    std::string user;      // column 5 ("N/A" for pull)
    std::string password;  // column 6: "*****" or "N/A"
    std::string port;      // column 7
    bool preselected = false;

    bool IsRed() const { return (flags & (kRowConflict | kRowDuplicateWaiting)) != 0; }
    // The item data: index bits and flags.
    uint32_t ItemData() const { return (static_cast<uint32_t>(index) & kRowIndexMask) | flags; }
};

// Reads the waiting viewers and judges each against the panel table (read
// once, in the database lock), preselecting the clean ones and those whose
// ID (ASCII case ignored) is in `chosenBefore`. Empty without a binding or
// when the read fails.
std::vector<AcceptanceRow> JudgeWaitingViewers(const CViewerInfoDbDll& dll,
                                               const std::string& dbPath,
                                               const std::string& hostsCsv,
                                               const std::vector<std::string>& chosenBefore);

// After rows were deleted: a row marked only as a duplicate of another
// waiting viewer, whose shown MAC no remaining row shares any more, is
// clean again ("New" or "Update"); it is not selected by this.
void RejudgeAfterDelete(std::vector<AcceptanceRow>& rows);

// The values the chosen viewers are registered with, in list order.
struct RegisterArrays {
    std::vector<std::string> viewerId;
    std::vector<std::string> panelKind;  // "PC-HTTP-PULL" or empty (push)
    std::vector<std::string> macAddress;
    std::vector<std::string> ftpUser;
    std::vector<std::string> ftpPassword;  // decoded
    std::vector<std::string> ftpPort;
    void Clear();
};

// Appends one chosen viewer, read by its ID (a bound value, never SQL
// text): pull, push with its account, or the installation's default
// account when its row is gone.
void AddRegisterRow(const CViewerInfoDbDll& dll, const std::string& dbPath,
                    const std::string& viewerId, const CInstallSettings& install,
                    RegisterArrays& out);

// The MAC as the list shows it: twelve characters as six pairs joined by
// '-', any other text as it is.
std::string FormatMac(const std::string& mac);
// The text without the single quotes at its ends / without one enclosing
// pair of them.
std::string TrimQuotes(const std::string& text);
std::string StripQuotePair(const std::string& text);

}  // namespace marvik
