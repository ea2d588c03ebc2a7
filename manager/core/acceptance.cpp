/*
 * Judges the viewers waiting for acceptance against the registered panels and collects the data
 * for registering them. JudgeWaitingViewers reads the waiting rows and the host table, compares
 * ids and MAC addresses without regard to case, and gives each row its flags, verdict and display
 * texts. RejudgeAfterDelete later corrects the remaining rows from their own contents, without
 * reading the database. AddRegisterRow reads a single viewer by its id and appends it to parallel
 * arrays. The viewer database is reached through the function pointers of CViewerInfoDbDll.
 */
#include "manager/core/acceptance.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "manager/core/paneldialogs.h"
#include "manager/core/paneltree.h"
#include "os/fileio.h"
#include "os/keyhash.h"
#include "os/text.h"
#include "qvxdb/qvxdb.h"
#include "qvxsqlite/qvxsqlite.h"
#include "shared/dailylog.h"

namespace marvik {

namespace {

// The %s stands for the id under which the address is already registered. It is not filled in
// here: SetVerdict stores the text and its argument separately.
constexpr const char* kText242 =
    "New *The same MAC address panel is already registered with another viewer ID  (\"%s\") . "
    "Please check once and register.";
constexpr const char* kText243 =
    "New *The same MAC address panel is waiting for approval with another viewer ID. Please "
    "check once and register.";
constexpr const char* kText245 =
    "Update *This viewer ID is alredy registered with another MAC address . Please check once "
    "and register.";
constexpr const char* kText246 =
    "Update *The same MAC address panel is waiting for approval with another viewer ID. Please "
    "check once and register.";

// A table read through the binding, freed through it.
class ViewerTable {
public:
    ViewerTable(const CViewerInfoDbDll& dll, const std::string& dbPath, const char* columns,
                const std::string& condition)
        : m_dll(dll) {
        // Without the read function the table stays empty and ok() is false, so callers need only
        // one test for both kinds of failure.
        if (!dll.GetViewerInfoTable) {
            return;
        }
        m_ok = dll.GetViewerInfoTable(dbPath.c_str(), &m_table, &m_rows, &m_cols, columns,
                                      condition.c_str()) != 0;
        if (!m_ok) {
            // After a failed read the pointer is dropped, so the destructor does not try to free
            // it.
            m_table = nullptr;
        }
    }
    ~ViewerTable() {
        if (m_table && m_dll.FreeViewerInfoTable) {
            m_dll.FreeViewerInfoTable(m_table);
        }
    }
    bool ok() const { return m_ok && m_table; }
    int rows() const { return m_rows; }
    // Cell of data row r (1-based) by column name; "" when not there.
    std::string Cell(int r, const char* column) const {
        // The table is one flat array of cells whose first m_cols entries are the column names;
        // that is why data rows count from 1. With 6 columns, column 3 of row 2 is cell 2 * 6 + 3
        // = 15. A null cell and an unknown column both give "".
        for (int c = 0; c < m_cols; ++c) {
            if (m_table[c] && std::strcmp(m_table[c], column) == 0) {
                const char* value = m_table[r * m_cols + c];
                return value ? value : "";
            }
        }
        return std::string();
    }

private:
    // A reference, so the binding must outlive the table: the destructor still frees through it.
    const CViewerInfoDbDll& m_dll;
    char** m_table = nullptr;
    int m_rows = 0;
    int m_cols = 0;
    bool m_ok = false;
};

struct Panels {
    // Keys and addresses come from the table and the viewers.
    os::TextMap<std::string> macByKey;  // lower-case key -> MAC
    // Both maps are filled with emplace, which keeps the first entry: when two panels share an
    // address, the earlier one in the table is the one named in a verdict.
    os::TextMap<std::string> keyByMac;  // lower-case MAC -> key
    bool present = false;
};

// The panel table once, in the database lock.
Panels ReadPanels(const std::string& hostsCsv) {
    Panels panels;
    if (!os::IsRegularFile(hostsCsv)) {
        return panels;
    }
    // The lock is held from opening to closing, so the panels come from one state of the table. It
    // is released even when the table could not be opened.
    QVXDB_Lock();
    QVXDB_HANDLE table = QVXDB_OpenHostTable(hostsCsv.c_str());
    if (table) {
        panels.present = true;
        const int count = QVXDB_GetHostCount(table);
        for (int i = 0; i < count; ++i) {
            QVXDB_HOST_DATA r{};
            if (!QVXDB_GetHost(table, i, &r)) {
                continue;
            }
            const std::string key = FieldText(r.HostKey, sizeof r.HostKey);
            const std::string mac = FieldText(r.MacAddress, sizeof r.MacAddress);
            // A panel without an address is still entered by its key, because its id counts as
            // registered. It is left out of keyByMac, where an empty address would stand for a
            // panel.
            panels.macByKey.emplace(os::AsciiLower(key), mac);
            if (!mac.empty()) {
                panels.keyByMac.emplace(os::AsciiLower(mac), key);
            }
        }
        QVXDB_CloseHostTable(table);
    }
    QVXDB_Unlock();
    return panels;
}

// Without args the old arguments are cleared, so a row that is judged again does not keep the id
// of an earlier verdict.
void SetVerdict(AcceptanceRow& row, int id, const char* text, std::vector<std::string> args = {}) {
    row.verdictId = id;
    row.verdict = text;
    row.verdictArgs = std::move(args);
}

// Makes an SQL text literal: a quote inside is doubled, so a'b becomes 'a''b' and does not end the
// literal early.
std::string QuotedLiteral(const std::string& text) {
    std::string out = "'";
    for (char ch : text) {
        out += ch;
        if (ch == '\'') {
            out += '\'';
        }
    }
    return out + "'";
}

}  // namespace

// Points each entry at the linked library function. ViewerTable tests the two it uses for null
// before calling them.
CViewerInfoDbDll::CViewerInfoDbDll()
    : MigrateDB(QVXSQLITE_MigrateDB),
      UpdateIPAddress(QVXSQLITE_UpdateIPAddress),
      UpdateNextAccessTime(QVXSQLITE_UpdateNextAccessTime),
      UpdateProtocol(QVXSQLITE_UpdateProtocol),
      GetIPAddressByViewerID(QVXSQLITE_GetIPAddressByViewerID),
      GetNextAccessTimeByViewerID(QVXSQLITE_GetNextAccessTimeByViewerID),
      GetProtocolByViewerID(QVXSQLITE_GetProtocolByViewerID),
      DeleteOldViewerInfo(QVXSQLITE_DeleteOldViewerInfo),
      GetViewerInfoTable(QVXSQLITE_GetViewerInfoTable),
      FreeViewerInfoTable(QVXSQLITE_FreeViewerInfoTable),
      DeleteViewerInfo(QVXSQLITE_DeleteViewerInfo),
      SetRequestForAcceptance(QVXSQLITE_SetRequestForAcceptance),
      ResetRequestFlag(QVXSQLITE_ResetRequestFlag) {}

// -1 means that the database is absent or could not be read; 0 means that it was read and no
// viewer is waiting.
int GetPendingAcceptanceCount(const CViewerInfoDbDll& dll, const std::string& dbPath) {
    if (!os::IsRegularFile(dbPath)) {
        return -1;
    }
    ViewerTable table(dll, dbPath, kAcceptanceColumns, kAcceptanceCondition);
    if (!table.ok()) {
        theLog().Trace("[Acceptance] the viewer information could not be read: " + dbPath);
        return -1;
    }
    return table.rows();
}

// Removes every quote at both ends, however many there are; a text of quotes alone gives "". For
// 'AB' the first kept position is 1 and the last is 2, so 2 - 1 + 1 = 2 characters remain.
std::string TrimQuotes(const std::string& text) {
    const size_t first = text.find_first_not_of('\'');
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of('\'') - first + 1);
}

// Removes just one enclosing pair, so a quote that belongs to the value survives: ''a'' becomes
// 'a'. A single quote character is returned as it is, since it cannot be a pair.
std::string StripQuotePair(const std::string& text) {
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

// Puts a dash between pairs of characters: 001122AABBCC becomes 00-11-22-AA-BB-CC, 17 characters.
// A text of another length is not split and is returned unchanged.
std::string FormatMac(const std::string& mac) {
    if (mac.size() != 12) {
        return mac;
    }
    std::string out;
    for (size_t i = 0; i < 12; i += 2) {
        if (i) {
            out += '-';
        }
        out += mac.substr(i, 2);
    }
    return out;
}

// Works in two passes, because a verdict depends on whether another row, perhaps a later one, has
// the same address: the first reads ids and addresses and counts them, the second judges. A
// database that is absent or cannot be read gives an empty list.
std::vector<AcceptanceRow> JudgeWaitingViewers(const CViewerInfoDbDll& dll,
                                               const std::string& dbPath,
                                               const std::string& hostsCsv,
                                               const std::vector<std::string>& chosenBefore) {
    std::vector<AcceptanceRow> rows;
    if (!os::IsRegularFile(dbPath)) {
        return rows;
    }
    ViewerTable table(dll, dbPath, kAcceptanceColumns, kAcceptanceCondition);
    if (!table.ok()) {
        theLog().Trace("[Acceptance] the viewer information could not be read: " + dbPath);
        return rows;
    }
    // Ids chosen before are kept in lower case, so the choice is found again whatever the case of
    // the id in the table.
    os::TextSet chosen;
    for (const std::string& id : chosenBefore) {
        chosen.insert(os::AsciiLower(id));
    }
    const Panels panels = ReadPanels(hostsCsv);
    rows.resize(static_cast<size_t>(table.rows()));
    os::TextMap<int> macCount;
    for (int r = 1; r <= table.rows(); ++r) {
        // Table rows count from 1 and the vector from 0, hence r - 1.
        AcceptanceRow& row = rows[static_cast<size_t>(r - 1)];
        row.index = r - 1;
        row.viewerId = table.Cell(r, "viewerid");
        row.macKey = TrimQuotes(table.Cell(r, "macaddr"));
        // An empty address is no address: it matches nothing.
        if (!row.macKey.empty()) {
            ++macCount[os::AsciiLower(row.macKey)];
        }
    }
    for (int r = 1; r <= table.rows(); ++r) {
        AcceptanceRow& row = rows[static_cast<size_t>(r - 1)];
        const std::string macLower = os::AsciiLower(row.macKey);
        if (!macLower.empty() && macCount[macLower] > 1) {
            row.flags |= kRowDuplicateWaiting;
        }
        const bool duplicate = (row.flags & kRowDuplicateWaiting) != 0;
        const auto panel = panels.macByKey.find(os::AsciiLower(row.viewerId));
        // An id that is not in the host table is new, otherwise it is an update. In both branches
        // a clash with a registered panel outranks a duplicate among the waiting rows, and only a
        // row with neither is preselected by its verdict.
        if (panel == panels.macByKey.end()) {
            row.flags |= kRowNew;
            const auto other =
                macLower.empty() ? panels.keyByMac.end() : panels.keyByMac.find(macLower);
            if (other != panels.keyByMac.end()) {
                row.flags |= kRowConflict;
                SetVerdict(row, 242, kText242, {other->second});
            } else if (duplicate) {
                SetVerdict(row, 243, kText243);
            } else {
                SetVerdict(row, 244, "New");
                row.preselected = true;
            }
        } else {
            // A registered panel without an address accepts any address as an update. If it has
            // one, a waiting row with an empty address counts as changed.
            const bool macChanged =
                !panel->second.empty() && !os::EqualsNoCaseAscii(panel->second, row.macKey);
            if (macChanged) {
                row.flags |= kRowConflict;
                SetVerdict(row, 245, kText245);
            } else if (duplicate) {
                SetVerdict(row, 246, kText246);
            } else {
                SetVerdict(row, 247, "Update");
                row.preselected = true;
            }
        }
        // An earlier choice is kept even when the row now has a conflict or a duplicate; this only
        // adds a selection and never removes one.
        if (chosen.count(os::AsciiLower(row.viewerId))) {
            row.preselected = true;
        }
        std::string time = table.Cell(r, "reqtime");
        for (char& ch : time) {
            if (ch == '-') {
                ch = '/';
            }
        }
        // Keeps the date, a space, and hours and minutes: 10 + 1 + 5 = 16 characters, which drops
        // the seconds. A shorter text is kept whole.
        row.time = time.substr(0, 16);
        const bool pull = table.Cell(r, "disttype") == "2";
        row.distTypeId = pull ? 248 : 249;
        row.mac = FormatMac(row.macKey);
        if (pull) {
            // A pull viewer is shown without FTP account data; the three cells get the same
            // placeholder.
            row.user = row.password = row.port = "N/A";
        } else {
            row.user = StripQuotePair(table.Cell(r, "ftpaccount"));
            // A fixed mask: neither the password nor its length is shown.
            row.password = "*****";
            row.port = table.Cell(r, "ftpport");
        }
    }
    return rows;
}

// After rows have been deleted, a duplicate may be the last one with its address. If two rows
// shared an address and one is gone, the count is 1, and the other gets the plain "New" or
// "Update" verdict. Its preselected mark is not changed.
void RejudgeAfterDelete(std::vector<AcceptanceRow>& rows) {
    os::TextMap<int> shown;
    for (const AcceptanceRow& row : rows) {
        ++shown[os::AsciiLower(row.mac)];
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        AcceptanceRow& row = rows[i];
        // The deletion left gaps, so each index is set to the row's position again.
        row.index = static_cast<int>(i);
        // A conflict comes from the host table and not from the other waiting rows, so it keeps
        // its verdict. The length test lets through an address in the dashed form of FormatMac, 17
        // characters, and leaves out empty or short ones.
        if ((row.flags & kRowDuplicateWaiting) && !(row.flags & kRowConflict) &&
            row.mac.size() >= 17 && shown[os::AsciiLower(row.mac)] == 1) {
            row.flags &= ~kRowDuplicateWaiting;
            if (row.flags & kRowNew) {
                SetVerdict(row, 244, "New");
            } else {
                SetVerdict(row, 247, "Update");
            }
        }
    }
}

// The six arrays are parallel, so they must be emptied together.
void RegisterArrays::Clear() {
    viewerId.clear();
    panelKind.clear();
    macAddress.clear();
    ftpUser.clear();
    ftpPassword.clear();
    ftpPort.clear();
}

// Each path through this function appends exactly one entry to each of the six arrays, so one
// index means the same viewer in all of them. A new return must keep to that, with an empty entry
// where there is no value.
void AddRegisterRow(const CViewerInfoDbDll& dll, const std::string& dbPath,
                    const std::string& viewerId, const CInstallSettings& install,
                    RegisterArrays& out) {
    out.viewerId.push_back(viewerId);
    // The stand-in binds the literal's text as a value.
    ViewerTable table(dll, dbPath, "viewerid,disttype,macaddr,ftpaccount,ftppassword,ftpport",
                      "viewerid=" + QuotedLiteral(viewerId));
    // A viewer that cannot be read is still added, with an empty address, the default FTP account
    // of the installation and port 21.
    if (!table.ok() || table.rows() < 1) {
        out.panelKind.emplace_back();
        out.macAddress.emplace_back();
        out.ftpUser.push_back(install.DefaultFtpUserName);
        out.ftpPassword.push_back(install.DefaultFtpPassword);
        out.ftpPort.emplace_back("21");
        return;
    }
    out.macAddress.push_back(TrimQuotes(table.Cell(1, "macaddr")));
    // A pull viewer is marked by its plug-in id and gets empty FTP fields; for the others the
    // panel kind stays empty.
    if (table.Cell(1, "disttype") == "2") {
        out.panelKind.emplace_back(kPullPluginId);
        out.ftpUser.emplace_back();
        out.ftpPassword.emplace_back();
        out.ftpPort.emplace_back();
        return;
    }
    out.panelKind.emplace_back();
    out.ftpUser.push_back(StripQuotePair(table.Cell(1, "ftpaccount")));
    std::string password;
    // The enclosing quotes are taken off first, so that only the stored text itself is decoded.
    DecodePassword(StripQuotePair(table.Cell(1, "ftppassword")), password);
    out.ftpPassword.push_back(password);
    out.ftpPort.push_back(table.Cell(1, "ftpport"));
}

}  // namespace marvik
