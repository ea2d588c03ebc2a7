// A damaged or hostile QVXDist.db under the distribution store's calls. The
// first byte chooses the form of the rest: even, the whole database file;
// odd, rows put into a store of the right schema (each row: table, type and
// side bytes, a 64-bit id, a 32-bit status, a 16-bit length and that many
// bytes of packed record), so the record unpacking sees hostile data more
// often than page damage lets it. Then every entry is walked, fetched by id
// and through the changed lists, one entry is added, cancelled and deleted.
// Besides crashes, hangs and leaks (the sanitizers), it stops when a record
// comes out with a text field that lacks its terminator, an added entry
// gets an identifier that is not positive or was in use, an added entry
// cannot be found, or a deleted one still is; and when a store is refused as
// damaged, when a later call opens it again, anything changes its bytes or
// a side file is left beside it.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "os/fileio.h"
#include "qvxdist/qvxdist.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Die;

namespace {

template <size_t N>
void CheckText(const char (&field)[N]) {
    if (!std::memchr(field, '\0', N)) {
        Die("a record came out with a text field that lacks its terminator");
    }
}

void Check(const QVXDIST_RESERVE_DATA& r) {
    CheckText(r.Tag);
    CheckText(r.HostKey);
    CheckText(r.Message);
    CheckText(r.RequestedName);
    CheckText(r.Package);
    CheckText(r.ContentsFolder);
}

void Check(const QVXDIST_INTERRUPT_DATA& r) {
    CheckText(r.Tag);
    CheckText(r.HostKey);
    CheckText(r.Message);
    CheckText(r.RequestedName);
    CheckText(r.Package);
    CheckText(r.ContentsFolder);
}

void Check(const QVXDIST_COMMAND_DATA& r) {
    CheckText(r.Tag);
    CheckText(r.HostKey);
    CheckText(r.Message);
    CheckText(r.ResultFolder);
    CheckText(r.CommandText);
}

// The calls of one record type.
template <class R>
struct Calls {
    int (*add)(int, R*, int);
    int (*cancel)(int, int32_t*, int);
    int (*remove)(int, const int32_t*, int);
    int (*changed)(int, R*, int);
    int (*find)(int, int32_t, R*);
    int (*walk)(int, int, R*);
};

// The identifiers the store's rows hold, by type, as far as the file can
// be read.
std::map<int64_t, std::set<int64_t>> RowIds(const std::string& path) {
    std::map<int64_t, std::set<int64_t>> ids;
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT type, id FROM entries", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            ids[sqlite3_column_int64(st, 0)].insert(sqlite3_column_int64(st, 1));
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ids;
}

template <class R>
void Exercise(const Calls<R>& calls, const std::set<int64_t>& ids) {
    for (int side = 0; side < 2; ++side) {
        R record{};
        for (int index = 1; index <= 256 && calls.walk(side, index, &record); ++index) {
            Check(record);
            R found{};
            if (calls.find(side, record.Id, &found)) {
                Check(found);
            }
        }
        R changed[16]{};
        const int n = calls.changed(side, changed, 16);
        for (int i = 0; i < n && i < 16; ++i) {
            Check(changed[i]);
        }
    }
    R added{};
    qvxdist::SetText(added.HostKey, "fuzz", "host key");
    if (!calls.add(1, &added, 1)) {
        return;  // the damaged store cannot be written
    }
    if (added.Id <= 0 || ids.count(added.Id)) {
        Die("an added entry got an identifier that is not positive or was in use");
    }
    R found{};
    if (!calls.find(1, added.Id, &found)) {
        Die("an added entry cannot be found");
    }
    Check(found);
    int32_t id = added.Id;
    calls.cancel(1, &id, 1);
    // A damaged store may fail the delete; one it reports done is done.
    if (calls.remove(1, &added.Id, 1) && calls.find(1, added.Id, &found)) {
        Die("a deleted entry is still found");
    }
}

void RemoveStore(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        ::unlink((path + suffix).c_str());
    }
}

uint64_t Take(std::string_view& in, size_t n) {
    uint64_t v = 0;
    n = std::min(n, in.size());
    std::memcpy(&v, in.data(), n);
    in.remove_prefix(n);
    return v;
}

// Puts the rows of the input into the store the library just made.
void InsertRows(const std::string& path, std::string_view in) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        Die("cannot open the new store");
    }
    static const char* const kInserts[] = {
        "INSERT OR IGNORE INTO entries(type, side, id, status, record) VALUES(?1, ?2, ?3, ?4, ?5)",
        "INSERT OR IGNORE INTO changed(type, side, id) VALUES(?1, ?2, ?3)",
        "INSERT OR REPLACE INTO last_ids(type, last_id) VALUES(?1, ?3)",
    };
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int rows = 0; !in.empty() && rows < 64; ++rows) {
        const int table = int(Take(in, 1) % 3);
        const int type = int(Take(in, 1) % 5);  // 1 to 3 are the types; others are strays
        const int side = int(Take(in, 1) % 3);
        const int64_t id = int64_t(Take(in, 8));
        const int64_t status = int64_t(uint32_t(Take(in, 4)));
        const size_t length = std::min<size_t>(Take(in, 2), in.size());
        const std::string_view blob = in.substr(0, length);
        in.remove_prefix(length);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, kInserts[table], -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_int(st, 1, type);
            sqlite3_bind_int(st, 2, side);
            sqlite3_bind_int64(st, 3, id);
            sqlite3_bind_int64(st, 4, status);
            sqlite3_bind_blob(st, 5, blob.data(), int(blob.size()), SQLITE_STATIC);
            sqlite3_step(st);
        }
        sqlite3_finalize(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

std::string ReadStore(const std::string& path) {
    std::string bytes;
    os::ReadWholeFile(path, bytes);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("qvxdist");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string path = qvxdist::StorePath();
    if (path.empty()) {
        Die("no store path");
    }
    QVXDIST_Uninitialize();
    RemoveStore(path);
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        std::ofstream(path, std::ios::binary).write(rest.data(), std::streamsize(rest.size()));
    } else {
        if (!QVXDIST_Initialize(1)) {
            Die("cannot make a store");
        }
        QVXDIST_Uninitialize();
        InsertRows(path, rest);
    }
    const std::string before = ReadStore(path);
    if (!QVXDIST_Initialize(1)) {
        if (qvxdist::StoreOpenFailure() == qvxdist::OpenFailure::kDamaged) {
            QVXDIST_RESERVE_DATA r{};
            if (QVXDIST_AddReserveArray(1, &r, 1) || QVXDIST_EnumReserveData(0, 1, &r) ||
                qvxdist::StoreOpenFailure() != qvxdist::OpenFailure::kDamaged) {
                Die("a store refused as damaged was used");
            }
            if (ReadStore(path) != before) {
                Die("a store refused as damaged was changed");
            }
            // The input left no side file, so none may be beside it now.
            struct stat st {};
            if (::lstat((path + "-wal").c_str(), &st) == 0 ||
                ::lstat((path + "-shm").c_str(), &st) == 0) {
                Die("a store refused as damaged has a side file beside it");
            }
        }
    } else {
        std::map<int64_t, std::set<int64_t>> ids = RowIds(path);
        Exercise(Calls<QVXDIST_RESERVE_DATA>{&QVXDIST_AddReserveArray, &QVXDIST_CancelReserveArray,
                                             &QVXDIST_DeleteReserveArray,
                                             &QVXDIST_GetChangedReserveArray,
                                             &QVXDIST_FindReserveData, &QVXDIST_EnumReserveData},
                 ids[QVXDIST_TYPE_RESERVE]);
        Exercise(
            Calls<QVXDIST_INTERRUPT_DATA>{&QVXDIST_AddInterruptArray, &QVXDIST_CancelInterruptArray,
                                          &QVXDIST_DeleteInterruptArray,
                                          &QVXDIST_GetChangedInterruptArray,
                                          &QVXDIST_FindInterruptData, &QVXDIST_EnumInterruptData},
            ids[QVXDIST_TYPE_INTERRUPT]);
        Exercise(Calls<QVXDIST_COMMAND_DATA>{&QVXDIST_AddCommandArray, &QVXDIST_CancelCommandArray,
                                             &QVXDIST_DeleteCommandArray,
                                             &QVXDIST_GetChangedCommandArray,
                                             &QVXDIST_FindCommandData, &QVXDIST_EnumCommandData},
                 ids[QVXDIST_TYPE_COMMAND]);
    }
    QVXDIST_Uninitialize();
    return 0;
}
