// One result set of a keyed database, walked row by row: while eof() is 0,
// read the columns of the current row, then nextRow(). A query is moved to its
// caller, never copied, and finalises its statement when it goes.
#pragma once

struct sqlite3;
struct sqlite3_stmt;

class CppSQLite3Query {
public:
    CppSQLite3Query() = default;
    // Takes the statement; eof says there is no current row.
    CppSQLite3Query(sqlite3* db, sqlite3_stmt* vm, bool eof, bool ownVM = true);
    CppSQLite3Query(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query& operator=(CppSQLite3Query&& other);
    CppSQLite3Query(const CppSQLite3Query&) = delete;
    CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
    // Finalises the statement; a failure to do so is swallowed.
    virtual ~CppSQLite3Query();

    // Every call below throws "Null Virtual Machine pointer" once the query holds
    // no statement; the field calls throw "Invalid field index requested" for an
    // index outside 0 .. numFields() - 1.
    int eof();
    int numFields();
    // The value as UTF-8 text, null for SQL NULL; valid until the next step.
    const char* fieldValue(int field);
    // SQLite's storage class: 1 integer, 2 float, 3 text, 4 blob, 5 null.
    int fieldDataType(int field);
    // The column's name as the statement gives it (the alias when there is one).
    const char* fieldName(int field);
    // Steps to the next row; a failed step finalises the statement and throws
    // with the code sqlite3_finalize gives.
    void nextRow();
    void finalize();

private:
    void checkVM() const;
    void checkField(int field) const;

    sqlite3* m_pDB = nullptr;
    sqlite3_stmt* m_pVM = nullptr;
    bool m_bEof = true;
    int m_nCols = 0;
    bool m_bOwnVM = false;
};
