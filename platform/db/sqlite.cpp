#include "platform/db/sqlite.h"

#include <sqlite3.h>

#include <cctype>
#include <mutex>

namespace platform {

namespace {

[[noreturn]] void fail(sqlite3* db, int rc, const std::string& what) {
    std::string msg = what;
    msg += ": ";
    msg += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw SqliteError(rc, msg);
}

}  // namespace

bool SqliteError::damagedFile() const {
    int primary = code_ & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

const SqlValue& SqlResult::at(std::size_t row, const std::string& column) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i] == column) return rows.at(row).at(i);
    throw std::out_of_range("no column " + column);
}

std::optional<std::string> SqlResult::text(std::size_t row, const std::string& column) const {
    const SqlValue& v = at(row, column);
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return std::nullopt;
}

std::optional<std::int64_t> SqlResult::integer(std::size_t row, const std::string& column) const {
    const SqlValue& v = at(row, column);
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    return std::nullopt;
}

// ---------------------------------------------------------------------------

SqliteStatement::SqliteStatement(sqlite3* db, const std::string& sql) : db_(db) {
    int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) fail(db, rc, "prepare");
    if (!stmt_) throw SqliteError(SQLITE_MISUSE, "prepare: empty statement");
}

SqliteStatement::~SqliteStatement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

SqliteStatement::SqliteStatement(SqliteStatement&& o) noexcept : db_(o.db_), stmt_(o.stmt_) { o.stmt_ = nullptr; }

void SqliteStatement::bind(int index, const SqlValue& value) {
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value)) {
        rc = sqlite3_bind_null(stmt_, index);
    } else if (auto* i = std::get_if<std::int64_t>(&value)) {
        rc = sqlite3_bind_int64(stmt_, index, *i);
    } else if (auto* d = std::get_if<double>(&value)) {
        rc = sqlite3_bind_double(stmt_, index, *d);
    } else if (auto* s = std::get_if<std::string>(&value)) {
        rc = sqlite3_bind_text64(stmt_, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else if (auto* b = std::get_if<SqlBlob>(&value)) {
        rc = sqlite3_bind_blob64(stmt_, index, b->data(), b->size(), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) fail(db_, rc, "bind");
}

void SqliteStatement::bindAll(const std::vector<SqlValue>& values) {
    int expected = sqlite3_bind_parameter_count(stmt_);
    if (expected != static_cast<int>(values.size()))
        throw SqliteError(SQLITE_RANGE, "bind: the statement takes " + std::to_string(expected) + " values, " +
                                            std::to_string(values.size()) + " given");
    for (std::size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i + 1), values[i]);
}

bool SqliteStatement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, rc, "step");
}

void SqliteStatement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int SqliteStatement::columnCount() const { return sqlite3_column_count(stmt_); }

std::string SqliteStatement::columnName(int i) const {
    const char* n = sqlite3_column_name(stmt_, i);
    return n ? n : "";
}

SqlValue SqliteStatement::column(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt_, i);
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
            return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)));
        }
        case SQLITE_BLOB: {
            const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, i));
            int n = sqlite3_column_bytes(stmt_, i);
            return SqlBlob(p, p + n);
        }
        default:
            return std::monostate{};
    }
}

// ---------------------------------------------------------------------------

namespace {

// "file:" followed by the path with every character a URI gives a meaning
// to escaped, then the read-only, unchanging parameters.
std::string readOnlyUri(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char ch : path) {
        const bool plain = std::isalnum(ch) || ch == '/' || ch == '.' || ch == '-' || ch == '_' || ch == '~';
        if (plain) {
            uri += static_cast<char>(ch);
        } else {
            uri += '%';
            uri += hex[ch >> 4];
            uri += hex[ch & 0xf];
        }
    }
    return uri + "?mode=ro&immutable=1";
}

// Each connection's page cache otherwise takes room for 20 pages at its
// first read, whether or not it reads that many; pages then come one at a
// time as they are read. Settable only before SQLite sets itself up, so
// once, before the first connection opens.
void takePagesAsRead() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0); });
}

}  // namespace

SqliteConnection::SqliteConnection(const std::string& path, Mode mode) {
    takePagesAsRead();
    int flags = SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX;
    std::string name = path;
    if (mode == Mode::readOnly) {
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        name = readOnlyUri(path);
    } else {
        flags |= SQLITE_OPEN_READWRITE;
        if (mode == Mode::readWriteCreate) flags |= SQLITE_OPEN_CREATE;
    }
    int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = "open: ";
        msg += db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteError(rc, msg);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 5000);
}

SqliteConnection::~SqliteConnection() {
    if (db_) sqlite3_close_v2(db_);
}

SqliteStatement SqliteConnection::prepare(const std::string& sql) { return SqliteStatement(db_, sql); }

void SqliteConnection::execute(const std::string& sql, const std::vector<SqlValue>& args) {
    if (args.empty()) {
        char* err = nullptr;
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            std::string msg = "execute: ";
            msg += err ? err : sqlite3_errstr(rc);
            sqlite3_free(err);
            throw SqliteError(rc, msg);
        }
        return;
    }
    SqliteStatement st = prepare(sql);
    st.bindAll(args);
    while (st.step()) {
    }
}

SqlResult SqliteConnection::query(const std::string& sql, const std::vector<SqlValue>& args) {
    SqliteStatement st = prepare(sql);
    st.bindAll(args);
    SqlResult out;
    int n = st.columnCount();
    for (int i = 0; i < n; ++i) out.columns.push_back(st.columnName(i));
    while (st.step()) {
        std::vector<SqlValue> row;
        row.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) row.push_back(st.column(i));
        out.rows.push_back(std::move(row));
    }
    return out;
}

std::int64_t SqliteConnection::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }
int SqliteConnection::changes() const { return sqlite3_changes(db_); }
bool SqliteConnection::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

int SqliteConnection::userVersion() {
    SqlResult r = query("PRAGMA user_version");
    if (r.rows.empty()) return 0;
    if (auto* v = std::get_if<std::int64_t>(&r.rows[0][0])) return static_cast<int>(*v);
    return 0;
}

void SqliteConnection::setUserVersion(int version) {
    // PRAGMA takes no bound parameters; the value is a formatted integer.
    execute("PRAGMA user_version = " + std::to_string(version));
}

void SqliteConnection::interrupt() { sqlite3_interrupt(db_); }

}  // namespace platform
