// Small SQLite helpers shared by the store and the repair.
#pragma once

#include <string>

#include "sqlitedb/sqlitedb.h"

namespace qvxmarvik {

constexpr int kBusyTimeoutMs = 10000;

// A connection to one of the store's files; its failures are logged as the
// tenant store's.
class Db : public sqlitedb::Db {
public:
    Db() : sqlitedb::Db("[QVXMarvik] ") {}
    bool Open(const std::string& path, bool create);
};

using Stmt = sqlitedb::Stmt;

}  // namespace qvxmarvik
