#include "systools/cookie_store.h"

#include <sqlite3.h>

#include "platform/utf8_path.h"
#include "systools/cookie_keep_list.h"

namespace tarvenix::systools {

namespace {

// The keep-list is matched by a function of this connection, so no site text ever becomes SQL.
void kept_function(sqlite3_context* context, int count, sqlite3_value** values) {
    const auto* sites = static_cast<const CookieKeepList*>(sqlite3_user_data(context));
    const unsigned char* host = count == 1 ? sqlite3_value_text(values[0]) : nullptr;
    sqlite3_result_int(context, host != nullptr && sites->keeps(reinterpret_cast<const char*>(host)));
}

class Connection {
public:
    Connection(const std::filesystem::path& database, bool write, const CookieKeepList& sites) {
        const int flags = (write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
        status_ = sqlite3_open_v2(platform::path_to_utf8(database).c_str(), &db_, flags, nullptr);
        if (status_ == SQLITE_OK) {
            sqlite3_busy_timeout(db_, 0);
            status_ =
                sqlite3_create_function(db_, "tarvenix_kept", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                        const_cast<CookieKeepList*>(&sites), kept_function, nullptr, nullptr);
        }
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool ok() const { return status_ == SQLITE_OK; }
    int status() const { return status_; }
    std::string message() const { return db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(status_); }

    bool exec(const char* sql) {
        status_ = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        return ok();
    }
    bool count(const std::string& sql, std::uint64_t& value) {
        sqlite3_stmt* statement = nullptr;
        status_ = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
        if (status_ == SQLITE_OK) {
            status_ = sqlite3_step(statement);
            if (status_ == SQLITE_ROW) {
                value = static_cast<std::uint64_t>(sqlite3_column_int64(statement, 0));
                status_ = SQLITE_OK;
            }
        }
        sqlite3_finalize(statement);
        return ok();
    }
    std::uint64_t changes() const { return static_cast<std::uint64_t>(sqlite3_changes64(db_)); }

private:
    sqlite3* db_ = nullptr;
    int status_ = SQLITE_OK;
};

struct Table {
    const char* name;
    const char* host;
};

Table table_of(CookieStoreKind kind) {
    return kind == CookieStoreKind::chromium ? Table{"cookies", "host_key"} : Table{"moz_cookies", "host"};
}

CookieStoreOutcome failed(const Connection& connection) {
    CookieStoreOutcome outcome;
    outcome.busy = connection.status() == SQLITE_BUSY || connection.status() == SQLITE_LOCKED;
    outcome.error = connection.message();
    return outcome;
}

}  // namespace

CookieStoreOutcome count_cookies_outside(const std::filesystem::path& database, CookieStoreKind kind,
                                         const CookieKeepList& keep_sites) {
    Connection connection(database, false, keep_sites);
    const Table table = table_of(kind);
    CookieStoreOutcome outcome;
    if (!connection.ok() ||
        !connection.count(std::string("SELECT count(*) FROM ") + table.name + " WHERE NOT tarvenix_kept(" +
                              table.host + ")",
                          outcome.removed) ||
        !connection.count(
            std::string("SELECT count(*) FROM ") + table.name + " WHERE tarvenix_kept(" + table.host + ")",
            outcome.kept)) {
        return failed(connection);
    }
    outcome.ok = true;
    return outcome;
}

CookieStoreOutcome remove_cookies_outside(const std::filesystem::path& database, CookieStoreKind kind,
                                          const CookieKeepList& keep_sites) {
    Connection connection(database, true, keep_sites);
    const Table table = table_of(kind);
    CookieStoreOutcome outcome;
    if (!connection.ok() || !connection.exec("BEGIN IMMEDIATE")) {
        return failed(connection);
    }
    if (!connection.exec(
            (std::string("DELETE FROM ") + table.name + " WHERE NOT tarvenix_kept(" + table.host + ")")
                .c_str())) {
        CookieStoreOutcome failure = failed(connection);
        connection.exec("ROLLBACK");
        return failure;
    }
    outcome.removed = connection.changes();
    if (!connection.count(std::string("SELECT count(*) FROM ") + table.name, outcome.kept) ||
        !connection.exec("COMMIT")) {
        CookieStoreOutcome failure = failed(connection);
        connection.exec("ROLLBACK");
        return failure;
    }
    outcome.ok = true;
    return outcome;
}

}  // namespace tarvenix::systools
