#pragma once
// The synchronous SQLite layer: a connection and its prepared statements,
// values bound as parameters only. Used on the database thread (see
// database.h); nothing here touches the event loop.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

using SqlBlob = std::vector<std::uint8_t>;
// NULL, INTEGER, REAL, TEXT, BLOB.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, SqlBlob>;

// Values for bound parameters: sqlArgs(id, "text", 2.5, nullptr).
inline SqlValue toSqlValue(std::nullptr_t) { return std::monostate{}; }
inline SqlValue toSqlValue(const char* s) { return std::string(s); }
inline SqlValue toSqlValue(std::string s) { return s; }
inline SqlValue toSqlValue(double d) { return d; }
inline SqlValue toSqlValue(SqlBlob b) { return b; }
inline SqlValue toSqlValue(SqlValue v) { return v; }
template <class I, class = std::enable_if_t<std::is_integral_v<I>>>
SqlValue toSqlValue(I i) {
    return static_cast<std::int64_t>(i);
}
template <class... A>
std::vector<SqlValue> sqlArgs(A&&... a) {
    std::vector<SqlValue> v;
    v.reserve(sizeof...(A));
    (v.push_back(toSqlValue(std::forward<A>(a))), ...);
    return v;
}

// A failure reported by SQLite: its result code and message.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }
    // SQLite found the file itself damaged: not a database, or malformed.
    bool damagedFile() const;

private:
    int code_;
};

// The rows of a query, with the column names.
struct SqlResult {
    std::vector<std::string> columns;
    std::vector<std::vector<SqlValue>> rows;

    bool empty() const { return rows.empty(); }
    // The value of `column` in row `row`; throws std::out_of_range when missing.
    const SqlValue& at(std::size_t row, const std::string& column) const;
    std::optional<std::string> text(std::size_t row, const std::string& column) const;
    std::optional<std::int64_t> integer(std::size_t row, const std::string& column) const;
};

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const std::string& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement(SqliteStatement&& o) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;

    // Parameters are numbered from 1.
    void bind(int index, const SqlValue& value);
    void bindAll(const std::vector<SqlValue>& values);
    // True while a row is ready.
    bool step();
    void reset();
    int columnCount() const;
    std::string columnName(int i) const;
    SqlValue column(int i) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class SqliteConnection {
public:
    // readOnly: the file is only read, and taken as unchanging, so neither it
    // nor a journal beside it is touched (nor a hot journal played back).
    enum class Mode { readWriteCreate, readWrite, readOnly };
    // Opens (creating when allowed) the file; never follows a symbolic link.
    SqliteConnection(const std::string& path, Mode mode = Mode::readWriteCreate);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    SqliteStatement prepare(const std::string& sql);
    // Runs a statement (or, without arguments, several separated by ";").
    void execute(const std::string& sql, const std::vector<SqlValue>& args = {});
    SqlResult query(const std::string& sql, const std::vector<SqlValue>& args = {});
    std::int64_t lastInsertRowId() const;
    int changes() const;
    bool inTransaction() const;

    int userVersion();
    void setUserVersion(int version);

    // Thread-safe: makes the statement running now fail with SQLITE_INTERRUPT.
    void interrupt();
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace platform
