// Bodies of the shell's script API (socket, http, sqlite, file, util, stats,
// VPackageLoader): each forwards to the shell's service and hands its result
// back as a number, a UTF-8 text (empty when the bytes are not UTF-8) or a
// byte text (one script character per byte, up to the first zero byte).
// Database failures come back as script errors carrying the wrapper's text.
#include "jsb_shell.h"

#include "CppSQLite3Exception.h"
#include "HSocket.h"
#include "TempManager.h"
#include "VNativeUtils.h"

#include "ScriptingCore.h"
#include "js_manual_conversions.h"

#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"

#include <js/String.h>
#include <jsapi.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// A UTF-8 text as a script string; text that is not UTF-8 gives "".
void setUtf8(JSContext* cx, JS::CallArgs& args, const char* text, size_t length) {
    const size_t cut = ::strnlen(text, length);
    JSString* s = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(text, cut));
    if (!s) {
        JS_ClearPendingException(cx);
        s = JS_GetEmptyString(cx);
    }
    args.rval().setString(s);
}

void setUtf8(JSContext* cx, JS::CallArgs& args, const std::string& text) {
    setUtf8(cx, args, text.data(), text.size());
}

bool raiseDatabaseError(JSContext* cx, const CppSQLite3Exception& e) { return jsb_raise(cx, e.errorMessage()); }

bool notBuilt(JSContext* cx, const char* what) {
    std::string message = std::string(what) + " is not available in this build";
    return jsb_raise(cx, message.c_str());
}

} // namespace

// -- socket ---------------------------------------------------------------

bool JSB_socketConnect(JSContext*, JS::CallArgs& args, const std::string& host, int32_t port) {
    // The low 16 bits are the port: 73616 connects to 8080.
    args.rval().setInt32(HSocket::getInstance()->connect(host, static_cast<uint16_t>(port)));
    return true;
}

bool JSB_socketDisconnect(JSContext*, JS::CallArgs& args) {
    HSocket::getInstance()->disconnect();
    args.rval().setInt32(1);
    return true;
}

bool JSB_socketConnected(JSContext*, JS::CallArgs& args) {
    args.rval().setInt32(HSocket::getInstance()->connected() ? 1 : 0);
    return true;
}

bool JSB_socketSend(JSContext*, JS::CallArgs& args, const std::string& data, int32_t length) {
    args.rval().setInt32(HSocket::getInstance()->sendPacketAsync(data.c_str(), length));
    return true;
}

bool JSB_socketRecieve(JSContext* cx, JS::CallArgs& args) {
    setUtf8(cx, args, HSocket::getInstance()->recievePacketAsync());
    return true;
}

// -- http -----------------------------------------------------------------

bool JSB_httpGet(JSContext* cx, JS::CallArgs&, const std::string&, const std::string&) {
    return notBuilt(cx, "http.get");
}

bool JSB_httpPost(JSContext* cx, JS::CallArgs&, const std::string&, const std::string&, const std::string&) {
    return notBuilt(cx, "http.post");
}

bool JSB_httpUploadCode(JSContext* cx, JS::CallArgs&, const std::string&) { return notBuilt(cx, "http.uploadCode"); }

// -- sqlite ---------------------------------------------------------------

bool JSB_sqliteQuery(JSContext* cx, JS::CallArgs& args, int32_t database, const std::string& sql) {
    try {
        switch (database) {
        case 1: setUtf8(cx, args, TempManager::getInstance()->query(sql.c_str())); break;
        case 2: return notBuilt(cx, "the hero data");
        case 3: setUtf8(cx, args, TempManager::getInstance()->queryConfig(sql.c_str())); break;
        default: break;
        }
    } catch (const CppSQLite3Exception& e) {
        return raiseDatabaseError(cx, e);
    }
    return true;
}

bool JSB_sqliteUpdate(JSContext* cx, JS::CallArgs& args, int32_t database, const std::string& sql) {
    try {
        switch (database) {
        case 1: args.rval().setInt32(TempManager::getInstance()->queryUpdate(sql.c_str())); break;
        case 2: return notBuilt(cx, "the hero data");
        case 3: args.rval().setInt32(TempManager::getInstance()->queryUpdateConfig(sql.c_str())); break;
        default: break;
        }
    } catch (const CppSQLite3Exception& e) {
        return raiseDatabaseError(cx, e);
    }
    return true;
}

bool JSB_sqliteInitData(JSContext* cx, JS::CallArgs&, int32_t, int32_t, int32_t) {
    return notBuilt(cx, "sqlite.initData");
}

// -- file -----------------------------------------------------------------

bool JSB_fileGetData(JSContext* cx, JS::CallArgs& args, const std::string& path) {
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data(
        engine::CCFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size));
    if (!data || size == 0) {
        args.rval().setString(JS_GetEmptyString(cx));
        return true;
    }
    setUtf8(cx, args, reinterpret_cast<const char*>(data.get()), size);
    return true;
}

bool JSB_fileCreateSprite(JSContext* cx, JS::CallArgs&, const std::string&) {
    return notBuilt(cx, "file.createSprite");
}

bool JSB_fileCreateSpriteMd5(JSContext* cx, JS::CallArgs&) { return notBuilt(cx, "file.createSpriteMd5"); }

bool JSB_fileSpriteWithSpriteFrameName(JSContext* cx, JS::CallArgs&, const std::string&) {
    return notBuilt(cx, "file.spriteWithSpriteFrameName");
}

// -- util -----------------------------------------------------------------

bool JSB_utilMessageBox(JSContext*, JS::CallArgs&, const std::string& message, const std::string& title) {
    engine::CCMessageBox(message.c_str(), title.c_str());
    return true;
}

bool JSB_utilEditBox(JSContext* cx, JS::CallArgs&) { return notBuilt(cx, "util.editBox"); }

bool JSB_utilGetEditBoxText(JSContext* cx, JS::CallArgs&) { return notBuilt(cx, "util.getEditBoxText"); }

bool JSB_utilShowWebView(JSContext*, JS::CallArgs&, const std::string& url) {
    VNativeUtils::showWebView(url);
    return true;
}

bool JSB_utilPlayMovie(JSContext*, JS::CallArgs&, const std::string& path) {
    VNativeUtils::playMovie(path);
    return true;
}

bool JSB_utilShowPay(JSContext*, JS::CallArgs&, const std::string& text) {
    VNativeUtils::showPay(text);
    return true;
}

bool JSB_utilShowUpdate(JSContext* cx, JS::CallArgs&) { return notBuilt(cx, "util.showUpdate"); }

bool JSB_utilAppType(JSContext* cx, JS::CallArgs& args) {
    setUtf8(cx, args, std::string("IOS_QD"));
    return true;
}

bool JSB_utilResType(JSContext* cx, JS::CallArgs& args) {
    setUtf8(cx, args, std::string("res"));
    return true;
}

bool JSB_utilGetSession(JSContext* cx, JS::CallArgs& args) {
    setUtf8(cx, args, VNativeUtils::getSession());
    return true;
}

bool JSB_utilShowSdk(JSContext*, JS::CallArgs& args) {
    args.rval().setInt32(VNativeUtils::showSdk());
    return true;
}

bool JSB_utilShowCenter(JSContext*, JS::CallArgs&) {
    VNativeUtils::showCenter();
    return true;
}

bool JSB_utilOpenForumUrl(JSContext*, JS::CallArgs&) {
    VNativeUtils::openForumUrl();
    return true;
}

bool JSB_utilExitSdk(JSContext*, JS::CallArgs& args) {
    VNativeUtils::exitSdk();
    args.rval().setInt32(0);
    return true;
}

bool JSB_utilExit47Sdk(JSContext*, JS::CallArgs& args) {
    VNativeUtils::exit47Sdk();
    args.rval().setInt32(0);
    return true;
}

bool JSB_utilSendToWeixin(JSContext*, JS::CallArgs&, const std::string& first, const std::string& second,
                          int32_t number) {
    VNativeUtils::sendToWeixin(first, second, number);
    return true;
}

bool JSB_utilGetShellVersion(JSContext*, JS::CallArgs& args) {
    args.rval().setInt32(VNativeUtils::getShellVersion());
    return true;
}

bool JSB_utilCheckAnimationDataExist(JSContext* cx, JS::CallArgs&) {
    return notBuilt(cx, "util.checkAnimationDataExist");
}

bool JSB_utilCommand(JSContext*, JS::CallArgs&, const std::string& json) {
    VNativeUtils::command(json);
    return true;
}

// -- stats ----------------------------------------------------------------

bool JSB_logTimedEventBegin(JSContext*, JS::CallArgs&, const std::string& name) {
    VStats::logTimedEventBegin(name);
    return true;
}

bool JSB_logError(JSContext*, JS::CallArgs&, const std::string& name, const std::string& message) {
    VStats::logError(name, message);
    return true;
}

bool JSB_logEvent(JSContext*, JS::CallArgs&, const std::string& name) {
    VStats::logEvent(name);
    return true;
}

bool JSB_logTimedEventEnd(JSContext*, JS::CallArgs&, const std::string& name) {
    VStats::logTimedEventEnd(name);
    return true;
}

// -- VPackageLoader -------------------------------------------------------

bool JSB_VPackageLoaderAddCardRes(JSContext* cx, JS::CallArgs&) { return notBuilt(cx, "VPackageLoader.addCardRes"); }

bool JSB_VPackageLoaderCheckCardRes(JSContext* cx, JS::CallArgs&, const std::string&) {
    return notBuilt(cx, "VPackageLoader.checkCardRes");
}

bool JSB_VPackageLoaderAddMemoryRes(JSContext* cx, JS::CallArgs&) {
    return notBuilt(cx, "VPackageLoader.addMemoryRes");
}

bool JSB_VPackageLoaderUnzipRawFileToString(JSContext* cx, JS::CallArgs&, const std::string&) {
    return notBuilt(cx, "VPackageLoader.unzipRawFileToString");
}
