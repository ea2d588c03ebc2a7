// The reservation scheduler's two lists, built from the suite's tables: the
// panels of Hosts.csv (with their group names from Groups.csv and today's
// power times) and the reservations of Reserve.csv (with their due times),
// and the start-up clean-up of the Reserve folder.
//
// A reload keeps what was already done: a reservation whose row is unchanged
// keeps its progress (sent, power marks, retries, due time), and a reload
// of the hosts on the same day keeps the done marks of unchanged times, so
// nothing is sent twice because a table was saved again. A new day starts
// every host afresh.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

class CLog;

// One panel.
struct CHostEntry {
    std::string GroupName;
    std::string PanelName;
    std::string Host;
    std::string MacAddress;
    std::string FtpUser;
    std::string FtpPassword;
    int FtpPort = 0;
    int Next = 0;       // the record's integer after the port, passed on unchanged
    int PowerMode = 0;  // 1 daily on and off, 2 on at start, else none
    time_t OnTime = 0;
    time_t OffTime = 0;
    int OnDone = 0;
    int OffDone = 0;
    std::string PluginId;
    std::string PluginText;  // the record's text after the plug-in ID

    // "<plug-in ID>:<text>", the terminal kind of the sends.
    std::string TerminalKind() const { return PluginId + ":" + PluginText; }
};

// One reservation.
struct CReserveEntry {
    int Id = 0;
    std::string Title;
    std::string PackagePath;
    time_t DueTime = 0;
    int PowerOnFirst = 0;
    int PowerOffAfter = 0;
    std::string TargetHost;
    int ScheduleFlag = 0;
    int OnDone = 0;
    int Sent = 0;
    int OffDone = 0;
    int RetryCount = 0;
    // The row's reserved time as written, to tell an unchanged row.
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;

    bool IsComplete() const { return OnDone && Sent && OffDone; }
    // Same row: ID, title, path, host, time and flags.
    bool SameRow(const CReserveEntry& other) const;
};

using HostList = std::vector<std::unique_ptr<CHostEntry>>;
using ReserveList = std::vector<std::unique_ptr<CReserveEntry>>;

// Seconds before the reserved time at which a power-on-first reservation is
// due, and the pause between the steps of one reservation.
constexpr time_t kPowerOnLead = 180;

// Today's local time of day (hour, minute and second roll over as calendar
// arithmetic does).
time_t TimeOfDay(time_t now, int hour, int minute, int second);

// Rebuilds `hosts` from <etcFolder>/Hosts.csv and Groups.csv. sameDay: the
// old list was loaded today, so done marks of unchanged times carry over.
// False when Hosts.csv exists but cannot be opened (the list is empty).
bool LoadHosts(const std::string& etcFolder, time_t now, bool sameDay, CLog& log, HostList& hosts);
// Rebuilds `reserves` from <reserveFolder>/Reserve.csv; entries whose row
// is unchanged keep their progress. A row without a calendar time is
// skipped with an error line. False when the table cannot be opened.
bool LoadReserves(const std::string& reserveFolder, CLog& log, ReserveList& reserves);

// Deletes every entry of the Reserve folder that no reservation needs:
// Reserve.csv, the named packages and folders holding one stay. When
// Reserve.csv exists but cannot be read nothing is deleted (logged). Links
// are removed themselves, never followed. The caller holds QVXDB_Lock.
void CleanReserveFolder(const std::string& reserveFolder, CLog& log);
