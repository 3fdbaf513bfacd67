// Bodies of the shell's script API (socket, http, sqlite, file, util, stats,
// VPackageLoader): each forwards to the shell's service and hands its result
// back as a number, a UTF-8 text (empty when the bytes are not UTF-8) or a
// byte text (one script character per byte, up to the first zero byte).
// Database failures come back as script errors carrying the wrapper's text.
#include "jsb_shell.h"

#include "ShellBindingsRegistration.h"

#include "CppSQLite3Exception.h"
#include "DataManager.h"
#include "HSocket.h"
#include "HttpLoader.h"
#include "TempManager.h"
#include "VNativeUtils.h"
#include "VPackageLoader.h"
#include "VUpdateManager.h"
#include "md5.h"

#include "ScriptingCore.h"
#include "js_manual_conversions.h"
#include "jsb_script_retains.h"

#include "CCDirector.h"
#include "GUI/CCControlExtension/CCScale9Sprite.h"
#include "GUI/CCEditBox/CCEditBox.h"
#include "Studio/Armature/utils/CCArmatureDataManager.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/Settings.h"
#include "textures/CCTextureCache.h"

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

// One script character per byte, up to the first zero byte.
void setBytes(JSContext* cx, JS::CallArgs& args, const std::string& text) {
    args.rval().set(charptr_to_jsval(cx, text.c_str()));
}

bool raiseDatabaseError(JSContext* cx, const CppSQLite3Exception& e) { return jsb_raise(cx, e.errorMessage()); }

// Setting: the key the shell's images are scrambled with (5 bytes are used).
const engine::SecretSetting kImageKey("shell.image.key");
constexpr size_t kImageKeyLength = 5;

// The file's bytes unscrambled and decoded, or null when it cannot be read,
// the key is not set or the bytes are no picture. The caller owns the image
// (not autoreleased: its pixels go as soon as the texture holds them).
std::unique_ptr<engine::CCImage> scrambledImage(const std::string& path) {
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data(
        engine::CCFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size));
    if (!data || size == 0) {
        return nullptr;
    }
    const std::string key = kImageKey.value().value_or("");
    if (key.size() < kImageKeyLength) {
        engine::CCLog("file: the image key is not set; %s stays scrambled", path.c_str());
        return nullptr;
    }
    xorData(data.get(), reinterpret_cast<const unsigned char*>(key.data()), size, kImageKeyLength);
    // Owned from the start, so an init that throws gives it back too.
    auto image = std::make_unique<engine::CCImage>();
    if (!image->initWithImageData(data.get(), static_cast<int>(size))) {
        return nullptr;
    }
    return image;
}

// A sprite of the texture (none: a sprite without texture), whose creation
// reference counts as the script's own, as the shell's creators keep it.
bool keptSprite(JSContext* cx, JS::CallArgs& args, engine::CCTexture2D* texture) {
    auto* sprite = new engine::CCSprite();
    if (texture) {
        sprite->initWithTexture(texture);
    } else {
        sprite->init();
    }
    jsb_script_retain_adopt(sprite);
    return jsb::fromNative<engine::CCSprite>(cx, sprite, args.rval());
}

bool keptEmptyNode(JSContext* cx, JS::CallArgs& args) {
    auto* node = new engine::CCNode();
    jsb_script_retain_adopt(node);
    return jsb::fromNative<engine::CCNode>(cx, node, args.rval());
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

bool JSB_httpGet(JSContext*, JS::CallArgs&, const std::string& url, const std::string& tag) {
    HttpLoader::instance()->get(url.c_str(), tag.c_str());
    return true;
}

bool JSB_httpPost(JSContext*, JS::CallArgs&, const std::string& url, const std::string& tag, const std::string& body) {
    HttpLoader::instance()->post(url.c_str(), tag.c_str(), body.c_str());
    return true;
}

bool JSB_httpUploadCode(JSContext*, JS::CallArgs&, const std::string& code) {
    HttpLoader::instance()->uploadCode(code.c_str());
    return true;
}

// -- sqlite ---------------------------------------------------------------

bool JSB_sqliteQuery(JSContext* cx, JS::CallArgs& args, int32_t database, const std::string& sql) {
    try {
        switch (database) {
        case 1: setUtf8(cx, args, TempManager::getInstance()->query(sql.c_str())); break;
        case 2: setUtf8(cx, args, DataManager::getInstance()->query(sql.c_str())); break;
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
        case 2: args.rval().setInt32(DataManager::getInstance()->queryUpdate(sql.c_str())); break;
        case 3: args.rval().setInt32(TempManager::getInstance()->queryUpdateConfig(sql.c_str())); break;
        default: break;
        }
    } catch (const CppSQLite3Exception& e) {
        return raiseDatabaseError(cx, e);
    }
    return true;
}

bool JSB_sqliteInitData(JSContext* cx, JS::CallArgs&, int32_t first, int32_t second, int32_t third) {
    try {
        DataManager::getInstance()->init(first, second, third);
    } catch (const CppSQLite3Exception& e) {
        return raiseDatabaseError(cx, e);
    }
    return true;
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

bool JSB_fileCreateSprite(JSContext* cx, JS::CallArgs& args, const std::string& path) {
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> probe(
        engine::CCFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size));
    if (!probe) {
        return keptEmptyNode(cx, args);
    }
    probe.reset();
    std::unique_ptr<engine::CCImage> image = scrambledImage(path);
    // Cached under the path: a later call with the path shares the texture.
    engine::CCTexture2D* texture =
        image ? engine::CCTextureCache::sharedTextureCache()->addUIImage(image.get(), path.c_str()) : nullptr;
    return keptSprite(cx, args, texture);
}

bool JSB_fileCreateSpriteMd5(JSContext* cx, JS::CallArgs& args) {
    std::string name;
    std::string dir;
    if (args.length() == 0 || !jsb::toString(cx, args[0], &name) ||
        (args.length() == 2 && !jsb::toString(cx, args[1], &dir))) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    engine::CCTextureCache* cache = engine::CCTextureCache::sharedTextureCache();
    // Avatars of one name share one texture, whatever the directory.
    if (engine::CCTexture2D* cached = cache->textureForKey(name.c_str())) {
        return keptSprite(cx, args, cached);
    }
    std::unique_ptr<engine::CCImage> image = scrambledImage(dir + md5(name) + ".avatar");
    // A missing or undecodable avatar caches nothing, so a later call finds
    // the file once it is written.
    engine::CCTexture2D* texture = image ? cache->addUIImage(image.get(), name.c_str()) : nullptr;
    return keptSprite(cx, args, texture);
}

bool JSB_fileSpriteWithSpriteFrameName(JSContext* cx, JS::CallArgs& args, const std::string& name) {
    if (!engine::CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name.c_str())) {
        return keptEmptyNode(cx, args);
    }
    return jsb::fromNative<engine::CCSprite>(cx, engine::CCSprite::createWithSpriteFrameName(name.c_str()),
                                             args.rval());
}

// -- util -----------------------------------------------------------------

bool JSB_utilMessageBox(JSContext*, JS::CallArgs&, const std::string& message, const std::string& title) {
    engine::CCMessageBox(message.c_str(), title.c_str());
    return true;
}

namespace {

constexpr int kEditBoxTag = 999;

// The node paired with a script object, or null.
engine::CCNode* pairedNode(JS::HandleValue v) {
    return v.isObject() ? jsb::nativeOf<engine::CCNode>(&v.toObject()) : nullptr;
}

} // namespace

bool JSB_utilEditBox(JSContext* cx, JS::CallArgs& args) {
    engine::CCNode* node = pairedNode(args[1]);
    if (!node) {
        return jsb::invalidNativeAtOnce(cx, jsb::kInvalidNative);
    }
    // Size, maximum length and placeholder fall back when they do not
    // convert (0 by 0, 10, empty): none of them is an error.
    engine::CCSize size;
    if (!jsb::toSize(cx, args[0], &size)) {
        JS_ClearPendingException(cx);
        size = engine::CCSize(0, 0);
    }
    int32_t maxLength = 10;
    if (!jsb::toInt32(cx, args[2], &maxLength)) {
        JS_ClearPendingException(cx);
        maxLength = 10;
    }
    std::string placeholder;
    if (!jsb::toString(cx, args[3], &placeholder)) {
        JS_ClearPendingException(cx);
        placeholder.clear();
    }
    using engine::extension::CCEditBox;
    using engine::extension::CCScale9Sprite;
    // Without its picture the box still takes text, on an empty background.
    CCScale9Sprite* background = CCScale9Sprite::create("res/image/VUI/search_form.png");
    if (!background) {
        background = CCScale9Sprite::create();
    }
    CCEditBox* box = CCEditBox::create(size, background, nullptr, nullptr);
    if (!box) {
        return true;
    }
    box->setPosition(node->getPosition());
    box->setFontColor(engine::ccc3(255, 0, 0));
    box->setPlaceHolder(placeholder.c_str());
    box->setMaxLength(maxLength);
    box->setReturnType(engine::extension::kKeyboardReturnTypeDefault);
    box->setTag(kEditBoxTag);
    node->addChild(box);
    node->setPosition(engine::CCPoint(0, 0));
    return true;
}

bool JSB_utilGetEditBoxText(JSContext* cx, JS::CallArgs& args) {
    engine::CCNode* node = pairedNode(args[0]);
    if (!node) {
        return jsb::invalidNativeAtOnce(cx, jsb::kInvalidNative);
    }
    auto* box = dynamic_cast<engine::extension::CCEditBox*>(node->getChildByTag(kEditBoxTag));
    if (box) {
        const char* text = box->getText();
        setBytes(cx, args, text ? text : "");
    }
    return true;
}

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

bool JSB_utilShowUpdate(JSContext*, JS::CallArgs&) {
    engine::CCScene* scene = engine::CCScene::create();
    auto* layer = new UpdateLayer();
    scene->addChild(layer);
    layer->release();
    engine::CCDirector::sharedDirector()->replaceScene(scene);
    return true;
}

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

bool JSB_utilCheckAnimationDataExist(JSContext* cx, JS::CallArgs& args) {
    // Only a script string names animation data; any other value is none.
    std::string name;
    if (!args[0].isString() || !jsb::toString(cx, args[0], &name)) {
        JS_ClearPendingException(cx);
        args.rval().setInt32(0);
        return true;
    }
    auto* manager = engine::extension::CCArmatureDataManager::sharedArmatureDataManager();
    args.rval().setInt32(manager->getAnimationData(name.c_str()) ? 1 : 0);
    return true;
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

bool JSB_VPackageLoaderAddCardRes(JSContext* cx, JS::CallArgs& args) {
    // The name first; the base URL is converted only when the name did.
    std::string name;
    std::string baseUrl;
    if (!jsb::toString(cx, args[0], &name) || !jsb::toString(cx, args[1], &baseUrl)) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    VPackageLoader::getInstance()->addToDownLoad(baseUrl + name + ".zip", VPackageLoader::kKindCard);
    return true;
}

bool JSB_VPackageLoaderCheckCardRes(JSContext*, JS::CallArgs& args, const std::string& name) {
    args.rval().setBoolean(VPackageLoader::getInstance()->checkDownloadRes(name));
    return true;
}

bool JSB_VPackageLoaderAddMemoryRes(JSContext* cx, JS::CallArgs& args) {
    std::string url;
    int32_t kind = 0;
    if (!jsb::toString(cx, args[0], &url) || !jsb::toInt32(cx, args[1], &kind)) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    VPackageLoader::getInstance()->addToDownLoadWithSuffix(url, kind);
    return true;
}

bool JSB_VPackageLoaderUnzipRawFileToString(JSContext* cx, JS::CallArgs& args, const std::string& name) {
    setBytes(cx, args, VPackageLoader::getInstance()->unzipRawFileToString(name));
    return true;
}

void declareShellScriptSettings() { engine::declareSettings({&kImageKey}); }

// The group's registration list (ShellBindingsRegistration.h).
void registerShellBindings() { declareShellScriptSettings(); }
