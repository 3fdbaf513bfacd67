// The builder reader's rows from script where a script test cannot go: the
// argument counts that end the calling script without raising anything
// (the host runs the next script as ever), the callback layer's selectors
// once it has an owner, and the keyframe-reading rows at the reader's place
// in its data under a comma-decimal process locale.
#include "ScriptTestSupport.h"

#include "CCBCallbackLayer.h"

#include "CCBReader/CCBKeyframe.h"
#include "CCBReader/CCBReader.h"
#include "CCBReader/CCBSelectorResolver.h"
#include "CCBReader/CCBSequence.h"
#include "CCBReader/CCNodeLoader.h"
#include "CCBReader/CCNodeLoaderLibrary.h"
#include "CCBWriter.h"
#include "cocoa/CCString.h"

#include <clocale>
#include <fstream>
#include <string>
#include <vector>

namespace engine::test {
namespace {

using namespace extension;

class CCBReaderBindingTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        registerEngine();
    }
    // A plain script object standing for a native sequence, as the rows take.
    JSObject* pairedSequence(CCBSequence* seq, const char* name) {
        JS::RootedObject holder(cx, JS_NewPlainObject(cx));
        jsb_new_proxy(static_cast<CCObject*>(seq), holder);
        JS::RootedObject global(cx, core->getGlobalObject());
        JS::RootedValue value(cx, JS::ObjectValue(*holder));
        EXPECT_TRUE(JS_SetProperty(cx, global, name, value));
        return holder;
    }
    static std::vector<std::string> texts(CCBSequenceProperty* channel) {
        std::vector<std::string> out;
        if (channel == nullptr || channel->getKeyframes()->count() != 1) {
            return out;
        }
        auto* value =
            static_cast<CCArray*>(static_cast<CCBKeyframe*>(channel->getKeyframes()->objectAtIndex(0))->getValue());
        for (unsigned int i = 0; i < value->count(); ++i) {
            out.push_back(static_cast<CCString*>(value->objectAtIndex(i))->getCString());
        }
        return out;
    }
};

TEST_F(CCBReaderBindingTest, CountsOutsideTheFormsEndTheCallingScriptSilently) {
    // The reader lives to the end of the frame, which this host never ends.
    run("var r = cc._Reader.create(); var m = r.getAnimationManager(); var reached = [];");
    const char* calls[] = {
        "r.load()",
        "r.load('none.ccbi', {}, {width: 1, height: 1}, 4)",
        "cc._Reader.loadScene.call(r)",
        "cc._Reader.loadScene.call(r, 'none.ccbi', r, {width: 1, height: 1}, 4)",
        "m.setCompletedAnimationCallback()",
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        run("reached = [];");
        const std::string text = std::string("reached.push('before'); try { ") + call +
                                 "; reached.push('returned'); } catch (e) { reached.push('caught'); }"
                                 " reached.push('after');";
        bool ok = true;
        JS::RootedValue ignored(cx);
        const std::string log = captureStdout([&] { ok = eval(text.c_str(), &ignored); });
        // Nothing raised: no catch runs, the rest of that script is skipped,
        // nothing is logged and nothing is left pending.
        EXPECT_FALSE(ok);
        EXPECT_FALSE(JS_IsExceptionPending(cx));
        EXPECT_EQ(log.find("jsb: ERROR"), std::string::npos) << log;
        // The next script runs as ever, and so do the same functions.
        EXPECT_EQ(evalString("reached.join()"), "before");
        EXPECT_EQ(evalString("String(r.load('none.ccbi'))"), "null");
    }
}

TEST_F(CCBReaderBindingTest, TheCallbackLayerCallsItsOwnersFunctionWithoutTheColons) {
    run("cc._Reader.create(); var calls = [];"
        "function record(name) { return function () { calls.push([name, this === owner, arguments.length]); }; }"
        "var owner = {ab: record('ab'), onPress: record('onPress'), plain: record('plain')};");
    CCNodeLoader* loader = CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary()->getCCNodeLoader("");
    ASSERT_NE(loader, nullptr);
    auto* reader = new CCBReader(CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary());
    CCNode* layer = loader->loadCCNode(nullptr, reader);
    ASSERT_NE(layer, nullptr);
    layer->retain();
    auto* resolver = dynamic_cast<CCBSelectorResolver*>(layer);
    ASSERT_NE(resolver, nullptr);
    CCObject* target = layer;

    // No owner yet: the callbacks do nothing.
    (target->*resolver->onResolveCCBCCMenuItemSelector(layer, "plain"))(nullptr);
    EXPECT_EQ(evalString("JSON.stringify(calls)"), "[]");

    JS::RootedValue owner(cx);
    ASSERT_TRUE(eval("owner", &owner));
    ASSERT_TRUE(jsb_ccb_setCallbackLayerOwner(layer, owner));
    EXPECT_FALSE(jsb_ccb_setCallbackLayerOwner(CCNode::create(), owner));
    struct Case {
        const char* selector;
        bool control;
        const char* calls;
    } cases[] = {
        {"onPress:", false, "[[\"onPress\",true,0]]"}, {"a:b:", false, "[[\"ab\",true,0]]"},
        {"plain", true, "[[\"plain\",true,0]]"},       {"a:b:", true, "[[\"ab\",true,0]]"},
        {":onPress", true, "[[\"onPress\",true,0]]"},  {"missing:", false, "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        run("calls = [];");
        if (c.control) {
            (target->*resolver->onResolveCCBCCControlSelector(layer, c.selector))(layer, 32);
        } else {
            (target->*resolver->onResolveCCBCCMenuItemSelector(layer, c.selector))(layer);
        }
        EXPECT_EQ(evalString("JSON.stringify(calls)"), c.calls);
    }
    // One name per layer: every selector it gave calls the name resolved last.
    SEL_MenuHandler first = resolver->onResolveCCBCCMenuItemSelector(layer, "onPress:");
    resolver->onResolveCCBCCControlSelector(layer, "plain:");
    run("calls = [];");
    (target->*first)(layer);
    EXPECT_EQ(evalString("JSON.stringify(calls)"), "[[\"plain\",true,0]]");
    layer->release();
    reader->release();
}

TEST_F(CCBReaderBindingTest, KeyframeRowsReadAtTheReadersPlaceUnderACommaDecimalLocale) {
    // The smallest document, then a sound and a callback channel of one
    // keyframe each naming its only cached text: after the load the reader
    // stands at them.
    std::vector<uint8_t> bytes = ccb::write(ccb::Document{});
    ccb::Writer tail;
    tail.uint(1);
    tail.floatValue(0.25f);
    tail.uint(0);
    tail.floatValue(1.5f);
    tail.floatValue(-0.25f);
    tail.floatValue(0.75f);
    tail.uint(1);
    tail.floatValue(0.5f);
    tail.uint(0);
    tail.uint(2);
    bytes.insert(bytes.end(), tail.bytes().begin(), tail.bytes().end());
    const std::string path = writableDirectory + "tail.ccbi";
    std::ofstream(path, std::ios::binary) << ccb::asText(bytes);

    auto* sound = new CCBSequence();
    auto* callback = new CCBSequence();
    JS::RootedObject soundObject(cx, pairedSequence(sound, "soundSeq"));
    JS::RootedObject callbackObject(cx, pairedSequence(callback, "callbackSeq"));
    run("var r = cc._Reader.create(); var root = r.load('" + path + "');");
    EXPECT_EQ(evalString("root.constructor === cc.Node ? 'node' : 'other'"), "node");

    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is installed";
    EXPECT_EQ(outcome("r.readSoundKeyframesForSeq({})"), "Invalid Native Object");
    const bool soundRead = evalBool("r.readSoundKeyframesForSeq(soundSeq)");
    const bool callbackRead = evalBool("r.readCallbackKeyframesForSeq(callbackSeq)");
    std::setlocale(LC_NUMERIC, previous.c_str());

    EXPECT_TRUE(soundRead);
    EXPECT_TRUE(callbackRead);
    EXPECT_EQ(texts(sound->getSoundChannel()),
              (std::vector<std::string>{"CCNode", "1.500000", "-0.250000", "0.750000"}));
    EXPECT_FLOAT_EQ(static_cast<CCBKeyframe*>(sound->getSoundChannel()->getKeyframes()->objectAtIndex(0))->getTime(),
                    0.25f);
    EXPECT_EQ(texts(callback->getCallbackChannel()), (std::vector<std::string>{"CCNode", "2"}));
    // At the end of the data: nothing more to read, and the text row gives null.
    std::string log = captureStdout([&] { EXPECT_FALSE(evalBool("r.readSoundKeyframesForSeq(soundSeq)")); });
    EXPECT_NE(log.find("the document ends early"), std::string::npos) << log;
    EXPECT_EQ(evalString("String(r.readUTF8())"), "null");

    jsb_remove_proxy(jsb_get_native_proxy(static_cast<CCObject*>(sound)), jsb_get_js_proxy(soundObject));
    jsb_remove_proxy(jsb_get_native_proxy(static_cast<CCObject*>(callback)), jsb_get_js_proxy(callbackObject));
    sound->release();
    callback->release();
}

} // namespace
} // namespace engine::test
