/*
 * Turns a result set into JSON text in one forward pass. queryToJson() writes the brackets, commas
 * and quotes itself and sends column names and non-integer values through appendJsonText(), which
 * keeps them from ending their quotes early. That function asks validEscapeLength() whether a
 * backslash already begins an escape. The pass uses up the query, so its rows cannot be read again
 * from the same position.
 */
#include "QueryJson.h"

#include "CppSQLite3Query.h"

#include <sqlite3.h>

namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Length of the valid JSON escape starting at the backslash s[0], or 0.
size_t validEscapeLength(const char* s) {
    switch (s[1]) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't': return 2;
    case 'u':
        // The text is zero-terminated, so the tests stop at its end.
        return isHex(s[2]) && isHex(s[3]) && isHex(s[4]) && isHex(s[5]) ? 6 : 0;
    // Also taken when the backslash is the last character: s[1] is then the terminating zero, and
    // the caller doubles the backslash.
    default: return 0;
    }
}

} // namespace

void appendJsonText(std::string& out, const char* text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (size_t i = 0; text[i] != '\0'; ++i) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass the control
        // character test below.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            size_t n = validEscapeLength(text + i);
            if (n) {
                out.append(text + i, n);
                i += n - 1;
            } else {
                out += "\\\\";
            }
        } else if (c < 0x20) {
            switch (c) {
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xf];
            }
        } else {
            out += static_cast<char>(c);
        }
    }
}

std::string queryToJson(CppSQLite3Query& query) {
    std::string json = "[";
    while (!query.eof()) {
        json += '{';
        int fields = query.numFields();
        for (int i = 0; i < fields; ++i) {
            json += '"';
            appendJsonText(json, query.fieldName(i));
            json += "\":";
            // The storage class first: reading the value as text converts it.
            int type = query.fieldDataType(i);
            const char* value = query.fieldValue(i);
            if (type == SQLITE_INTEGER && value) {
                json += value;
            } else {
                json += '"';
                if (value) {
                    appendJsonText(json, value);
                }
                json += '"';
            }
            if (i + 1 < fields) {
                json += ',';
            }
        }
        json += '}';
        query.nextRow();
        // Only after the step is it known whether another row follows, so the comma is decided
        // here and none trails the last object.
        if (!query.eof()) {
            json += ',';
        }
    }
    json += ']';
    return json;
}
