/*
 * Turns the host, group and reservation tables, read through QVXDB, into the scheduler's lists,
 * and clears the Reserve folder of what the reservation table does not name. Both loaders first
 * swap the old list into a local, build new entries row by row and copy progress from a matching
 * old entry. Pointers into a list therefore do not survive a reload. LoadReserves and
 * CleanReserveFolder share one reader, which closes the table before they look at the rows.
 */
#include "tables.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "archive/log.h"
#include "os/datetime.h"
#include "os/fileio.h"
#include "os/keyhash.h"
#include "os/text.h"
#include "qvxdb/qvxdb.h"

namespace {

// The width bounds the scan, so a field that fills its array without a terminating zero is not
// read past its end.
std::string Text(const char* field, size_t width) {
    return std::string(field, strnlen(field, width));
}
// Takes the width from the array type, so callers cannot pass one that differs from the field's.
template <size_t N>
std::string Text(const char (&field)[N]) {
    return Text(field, N);
}

void LogDbError(CLog& log) {
    log.Error(QVXDB_GetLastErrorMessage());
}

// The reserved local time, or -1 when the row holds no calendar time
// between 1970 and 3000.
time_t ReservedTime(const QVXDB_RESERVE_DATA& row) {
    if (row.Year < 1970 || row.Year > 3000) {
        return -1;
    }
    const os::DateTime when(row.Year, row.Month, row.Day, row.Hour, row.Minute, row.Second);
    if (!when.IsValid()) {
        return -1;
    }
    // Early 1970 can still come out negative: midnight on 1 January at UTC+9 is -32400. Such
    // values are folded into -1, the one failure mark.
    const time_t t = when.ToTimeT();
    return t < 0 ? -1 : t;
}

// False means only that the table did not open. A row that cannot be read is left out and the
// result is still true, with an error line only when logRowErrors is set.
bool ReadReserveTable(const std::string& path, CLog& log, std::vector<QVXDB_RESERVE_DATA>& rows,
                      bool logRowErrors) {
    const QVXDB_HANDLE table = QVXDB_OpenReserveTable(path.c_str());
    if (!table) {
        LogDbError(log);
        return false;
    }
    const int count = QVXDB_GetReserveCount(table);
    // A negative count would turn into a huge size_t here, so it reserves nothing, and the loop
    // below does not run either.
    rows.reserve(count > 0 ? size_t(count) : 0);
    for (int i = 0; i < count; ++i) {
        QVXDB_RESERVE_DATA row{};
        if (QVXDB_GetReserve(table, i, &row)) {
            rows.push_back(row);
        } else if (logRowErrors) {
            LogDbError(log);
        }
    }
    QVXDB_CloseReserveTable(table);
    return true;
}

}  // namespace

// DueTime and the progress marks are left out on purpose: they are what LoadReserves copies across
// on a match, so a difference in them must not prevent one.
bool CReserveEntry::SameRow(const CReserveEntry& o) const {
    return Id == o.Id && Title == o.Title && PackagePath == o.PackagePath &&
           TargetHost == o.TargetHost && Year == o.Year && Month == o.Month && Day == o.Day &&
           Hour == o.Hour && Minute == o.Minute && Second == o.Second &&
           PowerOnFirst == o.PowerOnFirst && PowerOffAfter == o.PowerOffAfter &&
           ScheduleFlag == o.ScheduleFlag;
}

time_t TimeOfDay(time_t now, int hour, int minute, int second) {
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // With -1 mktime works out itself whether summer time applies at the new time of day. Keeping
    // the flag of `now` could shift the result by an hour on a changeover day.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

bool LoadHosts(const std::string& etcFolder, time_t now, bool sameDay, CLog& log, HostList& hosts) {
    HostList previous;
    // The list is empty from here on, so every early return leaves it empty. The old entries stay
    // alive in `previous` until the return, which the raw pointers in `done` depend on.
    previous.swap(hosts);

    const std::string groupsPath = os::JoinPath(etcFolder, "Groups.csv");
    // Zero stands for no group table. A missing or unreadable Groups.csv leaves the group names
    // empty but does not stop the hosts from loading.
    QVXDB_HANDLE groups = 0;
    if (os::PathExists(groupsPath)) {
        groups = QVXDB_OpenGroupTable(groupsPath.c_str());
        if (!groups) {
            LogDbError(log);
        }
    }
    const auto closeGroups = [&] {
        if (groups) {
            QVXDB_CloseGroupTable(groups);
        }
    };
    const std::string hostsPath = os::JoinPath(etcFolder, "Hosts.csv");
    // No Hosts.csv counts as success with no panels, unlike a file that fails to open.
    if (!os::PathExists(hostsPath)) {
        closeGroups();
        return true;
    }
    log.Trace("Load host data - " + hostsPath);
    const QVXDB_HANDLE table = QVXDB_OpenHostTable(hostsPath.c_str());
    if (!table) {
        LogDbError(log);
        closeGroups();
        return false;
    }
    // Done marks of today's earlier load, by host key. The keys and IDs of
    // these lookups come from the tables, files others write: they are
    // hashed with the process's random key (os::KeyHash), so no set of them
    // worked out beforehand shares one bucket.
    os::TextMap<const CHostEntry*> done;
    // On a new day the map stays empty, so no lookup below matches and all marks start at 0. When
    // two old entries share a host key, emplace keeps the first.
    if (sameDay) {
        for (const auto& old : previous) {
            done.emplace(os::AsciiLower(old->Host), old.get());
        }
    }
    const int count = QVXDB_GetHostCount(table);
    hosts.reserve(count > 0 ? size_t(count) : 0);
    for (int i = 0; i < count; ++i) {
        QVXDB_HOST_DATA row{};
        if (!QVXDB_GetHost(table, i, &row)) {
            continue;
        }
        auto entry = std::make_unique<CHostEntry>();
        if (row.GroupId != 0 && groups) {
            QVXDB_GROUP_DATA group{};
            if (QVXDB_FindGroup(groups, row.GroupId, &group) >= 0) {
                entry->GroupName = Text(group.Name);
            }
        }
        entry->PanelName = Text(row.Name);
        entry->Host = Text(row.HostKey);
        entry->MacAddress = Text(row.MacAddress);
        entry->FtpUser = Text(row.FtpUser);
        entry->FtpPassword = Text(row.FtpPassword);
        entry->FtpPort = int(row.FtpPort);
        entry->Next = int(row.Reserved);
        entry->PowerMode = int(row.PowerControl);
        // Both times are built on the date of `now`. That is why an unchanged 08:00 gives the same
        // time_t in a reload on the same day and can be compared with the old entry's.
        entry->OnTime =
            TimeOfDay(now, int(row.PowerOnHour), int(row.PowerOnMinute), int(row.PowerOnSecond));
        entry->OffTime =
            TimeOfDay(now, int(row.PowerOffHour), int(row.PowerOffMinute), int(row.PowerOffSecond));
        entry->PluginId = Text(row.PluginId);
        entry->PluginText = Text(row.Custom1);
        const auto old = done.find(os::AsciiLower(entry->Host));
        // A changed PowerMode drops both marks. Otherwise each is judged by its own time: moving
        // the off time from 18:00 to 19:00 clears OffDone, while OnDone stays if the on time is
        // still the same.
        if (old != done.end() && old->second->PowerMode == entry->PowerMode) {
            entry->OnDone = old->second->OnTime == entry->OnTime ? old->second->OnDone : 0;
            entry->OffDone = old->second->OffTime == entry->OffTime ? old->second->OffDone : 0;
        }
        hosts.push_back(std::move(entry));
    }
    QVXDB_CloseHostTable(table);
    closeGroups();
    return true;
}

bool LoadReserves(const std::string& reserveFolder, CLog& log, ReserveList& reserves) {
    ReserveList previous;
    previous.swap(reserves);
    const std::string path = os::JoinPath(reserveFolder, "Reserve.csv");
    if (!os::PathExists(path)) {
        return true;
    }
    log.Trace("Load reserve data - " + path);
    std::vector<QVXDB_RESERVE_DATA> rows;
    if (!ReadReserveTable(path, log, rows, true)) {
        return false;
    }
    // Points into `previous`, which outlives it. If an ID occurs twice in the old list, the first
    // entry is the one found.
    std::unordered_map<int, CReserveEntry*, os::KeyHash> byId;
    for (const auto& old : previous) {
        byId.emplace(old->Id, old.get());
    }
    reserves.reserve(rows.size());
    for (const QVXDB_RESERVE_DATA& row : rows) {
        const time_t reserved = ReservedTime(row);
        if (reserved < 0) {
            log.Error("The reserved time is not valid, the reservation is skipped. - " +
                      std::to_string(row.Id));
            continue;
        }
        auto entry = std::make_unique<CReserveEntry>();
        entry->Id = row.Id;
        entry->Title = Text(row.Title);
        entry->PackagePath = Text(row.Path);
        entry->PowerOnFirst = row.PowerOnFirst;
        entry->PowerOffAfter = row.PowerOffAfter;
        // A reservation for 12:00:00 that powers the panel on first is due at 11:57:00, 180
        // seconds earlier.
        entry->DueTime = entry->PowerOnFirst ? reserved - kPowerOnLead : reserved;
        entry->TargetHost = Text(row.Host);
        entry->ScheduleFlag = row.ScheduleFlag;
        // A step the row does not ask for counts as done from the start; otherwise IsComplete
        // could not become true without it.
        entry->OnDone = entry->PowerOnFirst ? 0 : 1;
        entry->OffDone = entry->PowerOffAfter ? 0 : 1;
        entry->Year = row.Year;
        entry->Month = row.Month;
        entry->Day = row.Day;
        entry->Hour = row.Hour;
        entry->Minute = row.Minute;
        entry->Second = row.Second;
        const auto old = byId.find(entry->Id);
        // The fresh values set above are replaced only for an unchanged row. Any edit, even of the
        // title, keeps them, so the reservation starts over with no retries counted.
        if (old != byId.end() && old->second->SameRow(*entry)) {
            entry->DueTime = old->second->DueTime;
            entry->OnDone = old->second->OnDone;
            entry->Sent = old->second->Sent;
            entry->OffDone = old->second->OffDone;
            entry->RetryCount = old->second->RetryCount;
            byId.erase(old);  // a repeated ID takes over only once
        }
        reserves.push_back(std::move(entry));
    }
    if (reserves.empty()) {
        log.Trace("There is no reserve data.");
    }
    return true;
}

void CleanReserveFolder(const std::string& reserveFolder, CLog& log) {
    const std::string tablePath = os::JoinPath(reserveFolder, "Reserve.csv");
    // Lower-case kept paths, and every folder one of them lies in.
    os::TextSet keptFiles;
    os::TextSet keptFolders;
    // Without a Reserve.csv both sets stay empty, so everything in the folder is deleted.
    if (os::PathExists(tablePath)) {
        std::vector<QVXDB_RESERVE_DATA> rows;
        if (!ReadReserveTable(tablePath, log, rows, false)) {
            log.Error("Reserve.csv cannot be read, the reserve folder is not cleaned up.");
            return;
        }
        for (const auto& row : rows) {
            const std::string path = os::AsciiLower(Text(row.Path));
            keptFiles.insert(path);
            // The path itself goes in as a folder too, since a package may be one. The loop adds
            // its parents: "/r/a/b.zip" gives "/r/a" and "/r". Searching from position 1 skips the
            // leading slash.
            keptFolders.insert(path);
            for (size_t slash = path.find('/', 1); slash != std::string::npos;
                 slash = path.find('/', slash + 1)) {
                keptFolders.insert(path.substr(0, slash));
            }
        }
    }
    // Full paths are compared as text without regard to ASCII case, so a row protects its package
    // only if its path starts with the same folder spelling as reserveFolder.
    const auto keeps = [&](const std::string& path, bool folder) {
        const std::string lower = os::AsciiLower(path);
        return folder ? keptFolders.count(lower) > 0 : keptFiles.count(lower) > 0;
    };
    DIR* dir = ::opendir(reserveFolder.c_str());
    if (!dir) {
        return;
    }
    // The listing is finished before the first deletion, so the directory does not change while
    // readdir walks it.
    std::vector<std::pair<std::string, bool>> entries;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string path = os::JoinPath(reserveFolder, name);
        struct stat st {};
        // lstat describes a link itself, so a link to a folder is treated as a file and unlinked.
        if (::lstat(path.c_str(), &st) != 0) {
            continue;
        }
        entries.emplace_back(path, S_ISDIR(st.st_mode));
    }
    ::closedir(dir);
    for (const auto& [path, folder] : entries) {
        // Only the top level is examined: a folder that is kept stays with all its contents.
        if (folder) {
            if (!keeps(path, true)) {
                os::RemoveTree(path, reserveFolder);
            }
        } else if (!os::EqualsNoCaseAscii(path, tablePath) && !keeps(path, false)) {
            ::unlink(path.c_str());
        }
    }
}
