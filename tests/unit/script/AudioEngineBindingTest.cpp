// cc.AudioEngine from scripts on a loopback audio device: effects and music
// are heard, paused, resumed and stopped through the script object; the
// failure table with its exact messages and log lines; the facade object is
// never mistaken for an engine object, nor the other way round; end unpairs.
#include "AudioTestSupport.h"
#include "ScriptTestSupport.h"

#include "SimpleAudioEngine.h"
#include "jsb_cc.h"
#include "jsb_registrations.h"
#include "linux/CDAudioManager.h"
#include "linux/CDConfig.h"
#include "linux/CDStreamPlayer.h"
#include "linux/SimpleAudioEngine.h"

#include <string>

namespace engine::test {
namespace {

using audio::test::kRate;
using audio::test::Rendered;

class AudioEngineBindingTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        sandbox.begin();
        registerEngine();
        run("var ae = cc.AudioEngine.getInstance();");
    }
    void TearDown() override {
        // The host lets go of its pairings before the facade goes.
        ScriptHostTest::TearDown();
        sandbox.finish();
    }

    static std::string quoted(const std::string& path) { return "'" + path + "'"; }

    audio::CDStreamPlayer* musicPlayer() {
        audio::CDAudioManager* manager = audio::CDAudioManager::existingManager();
        return manager ? manager->backgroundMusic()->audioSourcePlayer() : nullptr;
    }
    // Renders in blocks, letting the music thread refill before each.
    Rendered play(size_t frames) {
        return audio::test::renderInBlocks(frames, [this] {
            if (audio::CDStreamPlayer* player = musicPlayer()) {
                player->sync();
            }
        });
    }

    audio::test::AudioSandbox sandbox;
};

TEST_F(AudioEngineBindingTest, TypeRecordIsKeyedByTheFacadesTypeNameAndHasNoParent) {
    js_type_class* type = jsb_find_type_class(jsb_type_hash("N5audio17SimpleAudioEngineE"));
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->jsclass->name, "AudioEngine");
    EXPECT_EQ(type->parentProto.get(), nullptr);
    JS::RootedValue proto(cx);
    ASSERT_TRUE(eval("cc.AudioEngine.prototype", &proto));
    EXPECT_EQ(type->proto.get(), &proto.toObject());
    // The script object stands for the facade itself.
    JS::RootedValue ae(cx);
    ASSERT_TRUE(eval("ae", &ae));
    js_proxy* record = jsb_get_native_proxy(audio::SimpleAudioEngine::sharedEngine());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->obj.get(), &ae.toObject());
}

TEST_F(AudioEngineBindingTest, EffectsArePlayedPausedResumedAndStoppedFromScript) {
    const std::string beep = sandbox.tone("beep.wav", {.seconds = 0.05, .frequency = 1000});
    run("var id = ae.playEffect(" + quoted(beep) + ", true);");
    const double id = evalNumber("id");
    ASSERT_LT(id, audio::kCDSoundRefused);
    // Looped: still sounding long after the 0.05 s of the file.
    EXPECT_GT(play(kRate / 5).energy(kRate / 10, kRate / 5), 1.0);

    run("ae.pauseEffect(id);");
    EXPECT_EQ(play(4096).energy(), 0.0);
    run("ae.resumeEffect(id);");
    EXPECT_GT(play(4096).energy(), 1.0);
    run("ae.stopEffect(id);");
    EXPECT_EQ(play(4096).energy(), 0.0);
    run("ae.resumeEffect(id);");
    EXPECT_EQ(play(4096).energy(), 0.0) << "a stopped effect does not resume";

    // The whole set at once, two loops on their own sources.
    run("var a = ae.playEffect(" + quoted(beep) + ", true), b = ae.playEffect(" + quoted(beep) + ", true);");
    EXPECT_TRUE(evalBool("a !== b"));
    EXPECT_GT(play(4096).energy(), 1.0);
    run("ae.pauseAllEffects();");
    EXPECT_EQ(play(4096).energy(), 0.0);
    run("ae.resumeAllEffects();");
    EXPECT_GT(play(4096).energy(), 1.0);
    run("ae.setEffectsVolume(0);");
    play(1024); // the mixer ramps a gain change over its first block
    EXPECT_EQ(play(4096).energy(), 0.0) << "the effects volume reaches playing effects";
    run("ae.setEffectsVolume(1); ae.stopAllEffects();");
    EXPECT_EQ(play(4096).energy(), 0.0);

    // Without the loop flag an effect plays once.
    run("ae.playEffect(" + quoted(beep) + ");");
    Rendered once = play(kRate / 5);
    EXPECT_GT(once.energy(0, 1024), 1.0);
    EXPECT_NEAR(static_cast<double>(once.endOfSound()), 0.05 * kRate, 64.0);
}

TEST_F(AudioEngineBindingTest, MusicIsPlayedPausedResumedAndStoppedFromScript) {
    const std::string music = sandbox.tone("music.wav", {.seconds = 1.0, .frequency = 440});
    EXPECT_FALSE(evalBool("ae.isMusicPlaying()"));
    run("ae.playMusic(" + quoted(music) + ");");
    EXPECT_TRUE(evalBool("ae.willPlayMusic() && ae.isMusicPlaying()"));
    EXPECT_GT(play(4096).energy(), 10.0);

    run("ae.pauseMusic();");
    EXPECT_FALSE(evalBool("ae.isMusicPlaying()"));
    EXPECT_EQ(play(4096).energy(), 0.0);
    run("ae.resumeMusic();");
    EXPECT_TRUE(evalBool("ae.isMusicPlaying()"));
    EXPECT_GT(play(4096).energy(), 10.0);

    run("ae.setMusicVolume(0);");
    play(1024);
    EXPECT_EQ(play(4096).energy(), 0.0) << "the music volume reaches the playing track";
    run("ae.setMusicVolume(1); ae.rewindMusic();");
    EXPECT_TRUE(evalBool("ae.isMusicPlaying()"));
    EXPECT_GT(play(4096).energy(), 10.0);

    run("ae.stopMusic();");
    EXPECT_FALSE(evalBool("ae.isMusicPlaying()"));
    EXPECT_EQ(play(4096).energy(), 0.0);

    // The two-argument forms: looped play, and stop with the release flag.
    run("ae.playMusic(" + quoted(music) + ", true);");
    EXPECT_GT(play(kRate + kRate / 4).energy(kRate + 1024, kRate + kRate / 4), 10.0)
        << "a looped track goes on past its end";
    run("ae.stopMusic(true);");
    EXPECT_FALSE(evalBool("ae.isMusicPlaying()"));
    EXPECT_EQ(play(4096).energy(), 0.0);
}

TEST_F(AudioEngineBindingTest, FailuresRaiseTheExactMessagesAndLeaveTheAudioAlone) {
    const MessageCase cases[] = {
        // The native of `this` comes first; an engine object is not the facade.
        {"ae.getMusicVolume.call({})", "Invalid Native Object", "js_engine_SimpleAudioEngine_getBackgroundMusicVolume"},
        {"ae.setMusicVolume.call(new cc.Node(), 0)", "Invalid Native Object",
         "js_engine_SimpleAudioEngine_setBackgroundMusicVolume"},
        {"ae.playMusic.call(cc.AudioEngine.prototype, 'x')", "Invalid Native Object",
         "js_engine_SimpleAudioEngine_playBackgroundMusic"},
        // ... nor the facade an engine object.
        {"cc.Node.prototype.getTag.call(ae)", "Invalid Native Object", "js_engine_CCNode_getTag"},
        {"new cc.Node().setParent(ae)", "Invalid Native Object", "js_engine_CCNode_setParent"},
        {"cc.Node.prototype.retain.call(ae)", "Invalid Native Object.", nullptr},
        // Counted messages for the single forms.
        {"ae.getMusicVolume(1)", "wrong number of arguments: 1, was expecting 0", nullptr},
        {"ae.stopAllEffects(1)", "wrong number of arguments: 1, was expecting 0", nullptr},
        {"ae.setMusicVolume()", "wrong number of arguments: 0, was expecting 1", nullptr},
        {"ae.setEffectsVolume(0.5, 1)", "wrong number of arguments: 2, was expecting 1", nullptr},
        {"ae.preloadEffect()", "wrong number of arguments: 0, was expecting 1", nullptr},
        // Conversions: ids fail on NaN, paths take strings and numbers only.
        {"ae.stopEffect('x')", "Error processing arguments", "js_engine_SimpleAudioEngine_stopEffect"},
        {"ae.pauseEffect(undefined)", "Error processing arguments", "js_engine_SimpleAudioEngine_pauseEffect"},
        {"ae.preloadMusic(undefined)", "Error processing arguments",
         "js_engine_SimpleAudioEngine_preloadBackgroundMusic"},
        {"ae.preloadEffect(null)", "Error processing arguments", "js_engine_SimpleAudioEngine_preloadEffect"},
        {"ae.unloadEffect(true)", "Error processing arguments", "js_engine_SimpleAudioEngine_unloadEffect"},
        {"ae.preloadEffect({})", "Error processing arguments", "js_engine_SimpleAudioEngine_preloadEffect"},
        {"ae.stopEffect(7)", "ok", nullptr},
        {"ae.preloadEffect(5)", "ok", nullptr},
        // The overloads: no fitting signature, a bad path included, gives the
        // plain message and logs nothing.
        {"ae.playMusic()", "wrong number of arguments", nullptr},
        {"ae.playMusic('a', true, 3)", "wrong number of arguments", nullptr},
        {"ae.playMusic(undefined)", "wrong number of arguments", nullptr},
        {"ae.playMusic({}, true)", "wrong number of arguments", nullptr},
        {"ae.playEffect(null)", "wrong number of arguments", nullptr},
        {"ae.playEffect()", "wrong number of arguments", nullptr},
        {"ae.stopMusic(1, 2)", "wrong number of arguments", nullptr},
        // Statics: the plain message for any argument.
        {"cc.AudioEngine.getInstance(1)", "wrong number of arguments", nullptr},
        {"cc.AudioEngine.end(1)", "wrong number of arguments", nullptr},
    };
    run("ae.setMusicVolume(0.5); ae.setEffectsVolume(0.25);");
    for (const MessageCase& c : cases) {
        expectMessage(c);
    }
    // Nothing reached the facade: the volumes are as set, end(1) ended nothing.
    EXPECT_TRUE(evalBool("cc.AudioEngine.getInstance() === ae"));
    EXPECT_EQ(evalNumber("ae.getMusicVolume()"), 0.5);
    EXPECT_EQ(evalNumber("ae.getEffectsVolume()"), 0.25);
    // A conversion that throws keeps its own exception.
    EXPECT_EQ(outcome("ae.setMusicVolume({ valueOf: function () { throw new Error('boom'); } })"), "boom");
    EXPECT_EQ(evalNumber("ae.getMusicVolume()"), 0.5);
}

TEST_F(AudioEngineBindingTest, EndUnpairsTheOldObjectAndGetInstancePairsTheNewFacade) {
    const std::string beep = sandbox.tone("beep.wav", {.seconds = 0.05});
    run("ae.setMusicVolume(0.5); ae.playEffect(" + quoted(beep) + ", true);");
    const size_t pairs = jsb_proxy_count();
    run("cc.AudioEngine.end();");
    EXPECT_EQ(jsb_proxy_count(), pairs - 1);
    EXPECT_EQ(audio::platform::SimpleAudioEngine::existingEngine(), nullptr) << "the audio stack is gone";
    EXPECT_EQ(play(4096).energy(), 0.0);
    std::string log = captureStdout([&] { EXPECT_EQ(outcome("ae.getMusicVolume()"), "Invalid Native Object"); });
    EXPECT_NE(log.find("Function: js_engine_SimpleAudioEngine_getBackgroundMusicVolume"), std::string::npos) << log;

    run("var fresh = cc.AudioEngine.getInstance();");
    EXPECT_TRUE(evalBool("fresh !== ae && fresh === cc.AudioEngine.getInstance()"));
    EXPECT_EQ(evalNumber("fresh.getMusicVolume()"), 1.0) << "a new audio stack";
    EXPECT_LT(evalNumber(("fresh.playEffect(" + quoted(beep) + ")").c_str()), audio::kCDSoundRefused);
    EXPECT_GT(play(1024).energy(), 1.0);
    // Ending twice in a row is harmless.
    run("cc.AudioEngine.end(); cc.AudioEngine.end();");
    EXPECT_EQ(outcome("fresh.isMusicPlaying()"), "Invalid Native Object");
}

TEST_F(AudioEngineBindingTest, AHostResetKeepsTheAudioAndPairsTheFacadeAgain) {
    const std::string music = sandbox.tone("music.wav", {.seconds = 1.0, .frequency = 440});
    run("ae.setMusicVolume(0.5); ae.playMusic(" + quoted(music) + ", true);");
    EXPECT_GT(play(4096).energy(), 1.0);
    jsb::addRegistrations(core);
    core->reset();
    cx = core->getGlobalContext();
    EXPECT_EQ(jsb_get_native_proxy(audio::SimpleAudioEngine::sharedEngine()), nullptr) << "the old pairing went";
    EXPECT_GT(play(4096).energy(), 1.0) << "the music plays on";
    EXPECT_TRUE(evalBool("var again = cc.AudioEngine.getInstance(); again === cc.AudioEngine.getInstance()"));
    EXPECT_EQ(evalNumber("again.getMusicVolume()"), 0.5);
    EXPECT_TRUE(evalBool("again.isMusicPlaying()"));
    EXPECT_EQ(outcome("cc.Node.prototype.getTag.call(again)"), "Invalid Native Object");
    run("again.stopMusic();");
    EXPECT_EQ(play(4096).energy(), 0.0);
}

} // namespace
} // namespace engine::test
