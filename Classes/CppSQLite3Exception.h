// The one failure type of the database layer: an SQLite result code (or the
// layer's own code 1000) and the message "NAME[code]: detail".
#pragma once

#include <exception>

// The layer's own code, for misuse such as a query on a closed database.
constexpr int CPPSQLITE_ERROR = 1000;

class CppSQLite3Exception : public std::exception {
public:
    // detail may be null (an empty detail). When deleteDetail is set, the
    // detail was made by sqlite3_mprintf/sqlite3_exec and is freed here.
    CppSQLite3Exception(int errorCode, const char* detail, bool deleteDetail = false);
    CppSQLite3Exception(const CppSQLite3Exception& other);
    CppSQLite3Exception& operator=(const CppSQLite3Exception&) = delete;
    virtual ~CppSQLite3Exception();

    int errorCode() const { return m_nErrCode; }
    const char* errorMessage() const { return m_pszErrMessage ? m_pszErrMessage : ""; }
    const char* what() const noexcept override { return errorMessage(); }

    // "SQLITE_ERROR" for 1 and so on; "UNKNOWN_ERROR" for codes without a name.
    static const char* errorCodeAsString(int errorCode);

private:
    int m_nErrCode;
    char* m_pszErrMessage;
};
