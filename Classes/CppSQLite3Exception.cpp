/*
 * Turns an SQLite result code and an optional detail into one message text, which the exception
 * owns until its destructor frees it.
 */
#include "CppSQLite3Exception.h"

#include <sqlite3.h>

namespace {

constexpr const char* kPrimaryCodeNames[] = {
    "SQLITE_OK",       "SQLITE_ERROR",      "SQLITE_INTERNAL", "SQLITE_PERM",      "SQLITE_ABORT", "SQLITE_BUSY",
    "SQLITE_LOCKED",   "SQLITE_NOMEM",      "SQLITE_READONLY", "SQLITE_INTERRUPT", "SQLITE_IOERR", "SQLITE_CORRUPT",
    "SQLITE_NOTFOUND", "SQLITE_FULL",       "SQLITE_CANTOPEN", "SQLITE_PROTOCOL",  "SQLITE_EMPTY", "SQLITE_SCHEMA",
    "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT", "SQLITE_MISMATCH", "SQLITE_MISUSE",    "SQLITE_NOLFS", "SQLITE_AUTH",
    "SQLITE_FORMAT",   "SQLITE_RANGE",
};

} // namespace

const char* CppSQLite3Exception::errorCodeAsString(int errorCode) {
    // The code itself is the index, so the table must keep SQLite's numbering; an extended code
    // such as 266 matches nothing below and gives UNKNOWN_ERROR.
    if (errorCode >= 0 && errorCode <= 25) {
        return kPrimaryCodeNames[errorCode];
    }
    switch (errorCode) {
    case 100: return "SQLITE_ROW";
    case 101: return "SQLITE_DONE";
    case CPPSQLITE_ERROR: return "CPPSQLITE_ERROR";
    default: return "UNKNOWN_ERROR";
    }
}

CppSQLite3Exception::CppSQLite3Exception(int errorCode, const char* detail, bool deleteDetail) : m_nErrCode(errorCode) {
    m_pszErrMessage = sqlite3_mprintf("%s[%d]: %s", errorCodeAsString(errorCode), errorCode, detail ? detail : "");
    // Freed only now, since the message above has copied the text.
    if (deleteDetail && detail) {
        sqlite3_free(const_cast<char*>(detail));
    }
}

CppSQLite3Exception::CppSQLite3Exception(const CppSQLite3Exception& other) : m_nErrCode(other.m_nErrCode) {
    // Each copy owns its own text, so both destructors can free; the "%s" keeps percent signs in
    // the message from being read as formats.
    m_pszErrMessage = other.m_pszErrMessage ? sqlite3_mprintf("%s", other.m_pszErrMessage) : nullptr;
}

CppSQLite3Exception::~CppSQLite3Exception() { sqlite3_free(m_pszErrMessage); }
