// The client's end, one row per piece of work, in the order the rows'
// needs allow and the client has always ended in.
#include "ClientEnd.h"

#include "CCDirector.h"
#include "HSocket.h"
#include "ScriptingCore.h"
#include "SimpleAudioEngine.h"
#include "Studio/Armature/utils/CCArmatureDataManager.h"
#include "ViOSHelper.h"
#include "network/CCQuickHTTPRequest.h"
#include "network/HttpClient.h"
#include "network/WebSocket.h"
#include "script_support/CCScriptSupport.h"

#include <algorithm>

namespace {

void endHttp(const ClientEndHost&) { engine::extension::CCHttpClient::destroyInstance(); }
void endQuickHttp(const ClientEndHost&) { engine::extension::CCQuickHTTPRequest::cancelAll(); }
void endGameSocket(const ClientEndHost&) { HSocket::getInstance()->disconnect(); }
void endArmatureLoader(const ClientEndHost&) { engine::extension::CCArmatureDataManager::purge(); }

void endDirector(const ClientEndHost& host) {
    // Its purge runs at the next pass. A game that ended it itself
    // (cc.Director.getInstance().end()) has had that pass, which took the
    // frame driver with it; asking for the shared director then would make a
    // second one only to end it.
    if (host.directorRuns && host.directorRuns()) {
        engine::CCDirector::sharedDirector()->end();
        engine::CCDirector::sharedDirector()->mainLoop();
    }
    if (host.scriptsEnded) {
        host.scriptsEnded();
    }
}

void endAudio(const ClientEndHost&) { audio::SimpleAudioEngine::end(); }
void endPlatformServices(const ClientEndHost&) { ViOSHelper::shared()->shutdown(); }

void endScriptHost(const ClientEndHost& host) {
    if (host.scriptHostEnding) {
        host.scriptHostEnding();
    }
    engine::CCScriptEngineManager::purgeSharedManager();
    // Also when the update scene never installed it as the engine (an end
    // during the update check).
    ScriptingCore::destroyInstance();
}

void endClosingWebSockets(const ClientEndHost&) { engine::extension::WebSocket::finishClosingConnections(); }

const std::vector<ClientEndStep>& steps() {
    static const std::vector<ClientEndStep> list = {
        // The work beside the main thread that reports to it through the
        // director's scheduler ends while the director still runs: the HTTP
        // transfers abort and their workers are joined (the client's and
        // the quick requests'), the game socket's threads are joined, and
        // the armature loader is let go (the director's end releases it
        // last, which joins its thread once the file it reads is done;
        // queued files are dropped).
        {"http", &endHttp, {}},
        {"quick_http", &endQuickHttp, {}},
        {"game_socket", &endGameSocket, {}},
        {"armature_loader", &endArmatureLoader, {}},
        // The director ends, so the scenes get their exit events while the
        // scripts still run: the scripts' last callbacks. Nothing of the
        // work above may report to them after it.
        {"director", &endDirector, {"http", "quick_http", "game_socket", "armature_loader"}},
        // The music thread and the audio device go, after the scenes' exit
        // events, which may still stop or play sounds.
        {"audio", &endAudio, {"director"}},
        // The platform services' work beside the main thread ends: a movie's
        // decoding, the notifications' worker and the web page's GTK thread
        // are joined, a page still shown closes. After the director's end,
        // whose scripts may still ask for a page, a movie or a notification
        // (which would start that work afresh). It stands after the audio,
        // which it does not need: a movie's sound lets go of the device
        // itself when the audio goes first.
        {"platform_services", &endPlatformServices, {"director"}},
        // The script-engine manager and with it the script host go: the host
        // closes what the scripts left open (WebSockets, the local store),
        // breaks its pairings, destroys its context and ends the bindings'
        // state. After the director's end, which runs the scripts' last
        // callbacks and releases the scenes while the host can unpair them.
        {"script_host", &endScriptHost, {"director"}},
        // The WebSockets the host closed as it went send their Close frames
        // on their own threads, joined here.
        {"websockets", &endClosingWebSockets, {"script_host"}},
    };
    return list;
}

bool named(std::span<const ClientEndStep> list, std::string_view name) {
    return std::any_of(list.begin(), list.end(), [&](const ClientEndStep& step) { return step.name == name; });
}

} // namespace

std::span<const ClientEndStep> clientEndSteps() { return steps(); }

std::vector<std::string> clientEndProblems(std::span<const ClientEndStep> list) {
    std::vector<std::string> problems;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string name(list[i].name);
        if (named(list.first(i), list[i].name)) {
            problems.push_back("`" + name + "` is in the end twice");
        }
        for (std::string_view need : list[i].needs) {
            const std::string needed(need);
            if (named(list.first(i), need)) {
                continue;
            }
            problems.push_back("`" + name + "` needs `" + needed + "` to have ended before it, and " +
                               (named(list, need) ? "`" + needed + "` comes after it" : "the end leaves it out"));
        }
    }
    for (const ClientEndStep& step : steps()) {
        if (!named(list, step.name)) {
            problems.push_back("the end leaves out `" + std::string(step.name) + "`");
        }
    }
    return problems;
}

void endClient(const ClientEndHost& host) {
    for (const ClientEndStep& step : steps()) {
        step.end(host);
    }
}
