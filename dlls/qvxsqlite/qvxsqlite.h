// The viewer-information database "ViewerInfo.db" over SQLite: which viewer
// PCs announced themselves to the suite's HTTP server, their addresses,
// protocols, next access times and requests for acceptance.
//
// Every call takes the database path first, opens the database for the call
// only (WAL, busy timeout) and returns nonzero on success. Every value is
// bound as a parameter; a table query takes known column names only and a
// condition of one of the forms the suite passes (see GetViewerInfoTable).
// Failures go to the program's log (os::LogError).
#pragma once

#include <memory>
#include <string>

namespace qvxsqlite {
// Column names a table query may ask for.
extern const char* const kColumns[];
extern const int kColumnCount;

// The two lookups that the manager makes for every row it paints, sorts or
// exports, on one read-only connection kept open with both statements
// prepared. The file is checked before each lookup, so a database created,
// removed or replaced on disk is followed. A missing file, table or viewer
// is "not found" (logged once until a lookup succeeds again). One thread at
// a time.
class ViewerReader {
public:
    explicit ViewerReader(std::string dbPath);
    ~ViewerReader();
    ViewerReader(const ViewerReader&) = delete;
    ViewerReader& operator=(const ViewerReader&) = delete;

    // Found: the four octets of the viewer's address and the time of its
    // last access (year, month, day, hour, minute, second; all 0 when none).
    bool GetIPAddress(const std::string& viewerId, int octets[4], int time[6]);
    // Found: the next access (as GetIPAddress's time) and the viewer PC's
    // clock offset in minutes (positive when its clock is fast).
    bool GetNextAccessTime(const std::string& viewerId, int time[6], int& clockOffset);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
}  // namespace qvxsqlite

// Creates the database (mode 0600: it holds FTP passwords) or brings an
// older one up to date.
int QVXSQLITE_MigrateDB(const char* dbPath);

// The rows that match condition, as texts: (*rows + 1) x *cols cells, row 0
// the column names, cell (r, c) at r * cols + c; a missing value is "".
// columns: comma-separated names of kColumns. condition: null (all rows),
// "<column>=<integer>" or "<column>='<text>'" with every quote of the text
// doubled. Free the table with QVXSQLITE_FreeViewerInfoTable.
int QVXSQLITE_GetViewerInfoTable(const char* dbPath, char*** table, int* rows, int* cols,
                                 const char* columns, const char* condition);
void QVXSQLITE_FreeViewerInfoTable(char** table);

int QVXSQLITE_DeleteViewerInfo(const char* dbPath, const char* viewerId);
// Deletes the rows of `count` viewer IDs in one commit (the manager's purge
// of thousands of rows); nonzero when the commit went through.
int QVXSQLITE_DeleteViewerInfoList(const char* dbPath, const char* const* viewerIds, int count);
// Removes the rows not changed within the last `days` days.
int QVXSQLITE_DeleteOldViewerInfo(const char* dbPath, int days);

// Found: nonzero, with the time (year 0 when none is set) and the viewer
// PC's clock offset in minutes (positive when its clock is fast).
int QVXSQLITE_GetNextAccessTimeByViewerID(const char* dbPath, const char* viewerId, int* year,
                                          int* month, int* day, int* hour, int* minute, int* second,
                                          int* clockOffset);
int QVXSQLITE_UpdateNextAccessTime(const char* dbPath, const char* viewerId, int year, int month,
                                   int day, int hour, int minute, int second, int clockOffset);

// The viewer's IPv4 address as four octets and the time of its last access.
int QVXSQLITE_GetIPAddressByViewerID(const char* dbPath, const char* viewerId, int* octet1,
                                     int* octet2, int* octet3, int* octet4, int* year, int* month,
                                     int* day, int* hour, int* minute, int* second);
// Records the address a viewer reported ("a.b.c.d") and the time of it;
// adds the viewer's row when missing.
int QVXSQLITE_UpdateIPAddress(const char* dbPath, const char* viewerId, const char* ipAddress);

int QVXSQLITE_GetProtocolByViewerID(const char* dbPath, const char* viewerId, char* protocol,
                                    int size);
int QVXSQLITE_UpdateProtocol(const char* dbPath, const char* viewerId, const char* protocol);

// A viewer asks to be registered: its row is added or updated with the
// request flag 1 and the notification time now.
int QVXSQLITE_SetRequestForAcceptance(const char* dbPath, const char* viewerId,
                                      const char* distType, const char* macAddress,
                                      const char* ftpAccount, const char* ftpPassword,
                                      const char* ftpPort);
int QVXSQLITE_ResetRequestFlag(const char* dbPath, const char* viewerId);
