// Helpers of the update engine's tests: packages written by
// tools/make_update_zip.py from a JSON list of entries, and the loopback
// update server (tests/peers/update_server.py) with its scenario file, which
// a test rewrites to change the answers between steps.
#pragma once

#include "PythonPeer.h"

#include <string>
#include <vector>

namespace engine::test {

// Writes the package spec (the JSON text of make_update_zip.py) to out.
// False when the writer failed.
bool writeUpdatePackage(const std::string& specJson, const std::string& out);

class UpdateServer {
public:
    // The scenario file is kept at scenarioPath.
    explicit UpdateServer(const std::string& scenarioPath, const std::string& scenarioJson = "{}");
    // Replaces the scenario; the next request reads it.
    void setScenario(const std::string& json);
    int port() const { return m_peer.port(); }
    // "http://127.0.0.1:PORT" + path.
    std::string url(const std::string& path = "") const { return m_peer.url(path); }
    // The requests so far: "METHOD PATH AGENT", one a line.
    std::vector<std::string> requests() const;

private:
    std::string m_scenarioPath;
    bool m_written;
    PythonPeer m_peer;
};

} // namespace engine::test
