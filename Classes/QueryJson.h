// The JSON text of a result set, as the shell hands query results to scripts:
// an array of one object per row, each member typed by the value's storage
// class in that row (integers bare, everything else quoted, NULL as "").
#pragma once

#include <string>

class CppSQLite3Query;

// Walks the query to its end. No white space of its own; "[]" when empty.
std::string queryToJson(CppSQLite3Query& query);

// Appends text for use between double quotes. Quotes are escaped and control
// characters written as JSON escapes; a backslash that starts a valid JSON
// escape is kept as it is (stored data may carry such escapes), any other
// backslash is doubled.
void appendJsonText(std::string& out, const char* text);
