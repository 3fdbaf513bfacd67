/*
 * Walks the rows of one prepared statement. The constructor takes a statement that has already
 * been stepped once, so the first row, if there is one, can be read at once and nextRow() moves on
 * from there. The accessors check that a statement is held before they touch SQLite, and m_bEof
 * keeps the outcome of the last successful step.
 */
#include "CppSQLite3Query.h"

#include "CppSQLite3Exception.h"

#include <sqlite3.h>

#include <utility>

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* vm, bool eof, bool ownVM)
    : m_pDB(db), m_pVM(vm), m_bEof(eof), m_nCols(sqlite3_column_count(vm)), m_bOwnVM(ownVM) {}

// The source is left without a statement, so its destructor finalises nothing and the statement is
// released once.
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : m_pDB(other.m_pDB), m_pVM(std::exchange(other.m_pVM, nullptr)), m_bEof(other.m_bEof), m_nCols(other.m_nCols),
      m_bOwnVM(other.m_bOwnVM) {}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) {
    if (this != &other) {
        // Releases the statement held so far; if this throws, other still keeps its own.
        finalize();
        m_pDB = other.m_pDB;
        m_pVM = std::exchange(other.m_pVM, nullptr);
        m_bEof = other.m_bEof;
        m_nCols = other.m_nCols;
        m_bOwnVM = other.m_bOwnVM;
    }
    return *this;
}

CppSQLite3Query::~CppSQLite3Query() {
    // An exception leaving a destructor would end the program.
    try {
        finalize();
    } catch (...) {
    }
}

void CppSQLite3Query::checkVM() const {
    if (!m_pVM) {
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
    }
}

void CppSQLite3Query::checkField(int field) const {
    if (field < 0 || field >= m_nCols) {
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field index requested");
    }
}

int CppSQLite3Query::eof() {
    checkVM();
    return m_bEof ? 1 : 0;
}

int CppSQLite3Query::numFields() {
    checkVM();
    return m_nCols;
}

const char* CppSQLite3Query::fieldValue(int field) {
    checkVM();
    checkField(field);
    return reinterpret_cast<const char*>(sqlite3_column_text(m_pVM, field));
}

int CppSQLite3Query::fieldDataType(int field) {
    checkVM();
    checkField(field);
    return sqlite3_column_type(m_pVM, field);
}

const char* CppSQLite3Query::fieldName(int field) {
    checkVM();
    checkField(field);
    return sqlite3_column_name(m_pVM, field);
}

void CppSQLite3Query::nextRow() {
    checkVM();
    int ret = sqlite3_step(m_pVM);
    if (ret == SQLITE_ROW) {
        m_bEof = false;
    } else if (ret == SQLITE_DONE) {
        m_bEof = true;
    } else {
        // The legacy prepare interface leaves the specific cause to finalize.
        ret = sqlite3_finalize(m_pVM);
        // Already finalised, so the destructor must not see it again; later calls throw in
        // checkVM().
        m_pVM = nullptr;
        throw CppSQLite3Exception(ret, sqlite3_errmsg(m_pDB));
    }
}

void CppSQLite3Query::finalize() {
    // A statement the query does not own is neither finalised nor forgotten here.
    if (m_pVM && m_bOwnVM) {
        int ret = sqlite3_finalize(m_pVM);
        // Cleared before the throw, so a repeated call does nothing.
        m_pVM = nullptr;
        if (ret != SQLITE_OK) {
            throw CppSQLite3Exception(ret, sqlite3_errmsg(m_pDB));
        }
    }
}
