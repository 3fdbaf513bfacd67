/*
 * Builds update packages by running the Python tool on a temporary spec file, and steers a
 * loopback server through its scenario file. The server reads its answers from that file, while
 * requests() fetches its log over HTTP and flattens each entry to one line of text.
 */
#include "UpdatePackages.h"

#include "platform/linux/CurlLibrary.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace engine::test {

namespace {

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

// libcurl may deliver the body in several pieces, so each is appended. Returning any other count
// than the one given would abort the transfer.
size_t collectBody(void* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), size * count);
    return size * count;
}

} // namespace

bool writeUpdatePackage(const std::string& specJson, const std::string& out) {
    const std::string spec = out + ".spec.json";
    if (!writeText(spec, specJson)) {
        return false;
    }
    const std::string command =
        "python3 '" + std::string(VELMO_SOURCE_ROOT) + "/tools/make_update_zip.py' '" + spec + "' '" + out + "'";
    const bool ok = std::system(command.c_str()) == 0;
    std::remove(spec.c_str());
    return ok;
}

// Members are initialised in the order the class declares them, so the scenario file is written
// before the peer starts.
UpdateServer::UpdateServer(const std::string& scenarioPath, const std::string& scenarioJson)
    : m_scenarioPath(scenarioPath), m_written(writeText(scenarioPath, scenarioJson)),
      m_peer("update_server.py", {scenarioPath}) {}

void UpdateServer::setScenario(const std::string& json) {
    // Written beside and renamed, so the server never reads half a file.
    const std::string next = m_scenarioPath + ".next";
    writeText(next, json);
    std::rename(next.c_str(), m_scenarioPath.c_str());
}

std::vector<std::string> UpdateServer::requests() const {
    std::string body;
    CURL* curl = curl_easy_init();
    const std::string address = url("/_log");
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    // Each line is {"method": M, "path": P, "agent": A}: the values in order.
    std::vector<std::string> out;
    std::istringstream lines(body);
    std::string line;
    while (std::getline(lines, line)) {
        std::string joined;
        size_t at = 0;
        for (int field = 0; field < 3; ++field) {
            // Finds the start of the next quoted value. {"method": "GET", "path": "/a", "agent":
            // "x"} becomes "GET /a x"; the search goes on from each closing quote, and a line with
            // fewer values gives a shorter text.
            at = line.find(": \"", at);
            if (at == std::string::npos) {
                break;
            }
            at += 3;
            const size_t end = line.find('"', at);
            joined += (field ? " " : "") + line.substr(at, end - at);
            at = end;
        }
        out.push_back(joined);
    }
    return out;
}

} // namespace engine::test
