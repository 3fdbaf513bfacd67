// Armature files read on the calling thread: the fixture writer's documents
// (XML and JSON at every version, plain and in each packed form) register
// exactly their expected records; the readers' edge cases as one table, also
// under a comma-decimal locale; which failed loads stay unrecorded.
#include "ArmatureTestSupport.h"

#include "Studio/Armature/utils/CCTweenFunction.h"
#include "platform/CCCommon.h"

#include <clocale>
#include <functional>
#include <zlib.h>

namespace engine::test {
namespace {

using namespace engine::extension;

// These tests load small armature documents and compare what CCArmatureDataManager then holds with
// expected values. Whole fixture files are compared as text dumps, while the edge cases are parsed
// from strings and checked record by record through the helpers over armature, animation, movement
// and bone. All of it goes through one shared manager, so a load is preceded by a purge wherever
// records of an earlier load would hide its result. Settings, search paths and files in the bundle
// directory are likewise set before the load that depends on them.
const char* const kXmlV1 = R"(armature hero version=0.1
 bone arm parent=body z=2
  display 0 arm.png skin
 bone body z=1
  display 0 body.png skin
  display 1 hat
 bone head parent=body z=3
  display 0 head.png skin
animation hero movements=walk
 movement walk dr=9 to=2 tween=9 loop=1 easing=3 scale=1
  bone arm delay=-0.5 scale=1.5 duration=9
   frame 0 dr=2 pos=-95,40 skew=1.571,0 z=2 tween blend=774,771 event=step movement=m sound=s effect=e
   frame 2 dr=3 pos=-85,40 easing=7 blend=1,769
   frame 5 dr=4 pos=-185,30 color=127,265,0,255
   frame 9 dr=4 pos=-185,30 color=127,265,0,255
  bone body delay=1 scale=1 duration=9
   frame 0 dr=4 pos=50,-25
   frame 4 dr=5 pos=100,-25 blend=770,1
   frame 9 dr=5 pos=100,-25 blend=770,1
  bone head delay=0 scale=1 duration=9
   frame 0 dr=9 pos=-100,55
   frame 9 dr=9 pos=-100,55
texture arm.png size=0,0 pivot=0.25,0.5
 contour 0,0 4,0 4,-6
texture body.png size=0,0 pivot=0.5,0.75
)";

// Differs from kXmlV1 only in frame positions and texture pivots. The arm's first frame, for
// example, lies at -90,30 instead of -95,40, and its pivot is 0.5,0.75 instead of 0.25,0.5. Bones,
// durations, blends and colours must come out the same for both files.
const char* const kXmlV2 = R"(armature hero version=0.1
 bone arm parent=body z=2
  display 0 arm.png skin
 bone body z=1
  display 0 body.png skin
  display 1 hat
 bone head parent=body z=3
  display 0 head.png skin
animation hero movements=walk
 movement walk dr=9 to=2 tween=9 loop=1 easing=3 scale=1
  bone arm delay=-0.5 scale=1.5 duration=9
   frame 0 dr=2 pos=-90,30 skew=1.571,0 z=2 tween blend=774,771 event=step movement=m sound=s effect=e
   frame 2 dr=3 pos=-70,30 easing=7 blend=1,769
   frame 5 dr=4 pos=-170,10 color=127,265,0,255
   frame 9 dr=4 pos=-170,10 color=127,265,0,255
  bone body delay=1 scale=1 duration=9
   frame 0 dr=4 pos=100,-50
   frame 4 dr=5 pos=200,-50 blend=770,1
   frame 9 dr=5 pos=200,-50 blend=770,1
  bone head delay=0 scale=1 duration=9
   frame 0 dr=9 pos=-100,60
   frame 9 dr=9 pos=-100,60
texture arm.png size=0,0 pivot=0.5,0.75
 contour 0,0 4,0 4,-6
texture body.png size=0,0 pivot=0.5,1
)";

// The JSON armature, whose records depend on the version in four places.
std::string jsonExpected(const std::string& version) {
    // Only 0.2 derives frame indices by adding up durations. The arm's durations 2 and 3 place its
    // frames at 0 and 2 and give the bone a length of 5. The other versions in the fixtures take
    // the index from the file and leave the bone's duration at 0.
    const bool summed = version == "0.2";
    // These versions turn skews the short way: going from 3 to -3 radians is a step of 6, more
    // than half a turn, so the first skew becomes 3 - 2 pi = -3.283. Versions 1.0 and 1.1 keep the
    // 3.
    const bool skewFixed = version == "0.2" || version == "0.3" || version == "0.9";
    const bool colour = version == "1.1";
    std::string out = "armature hero version=" + num(std::stod(version)) + "\n";
    // The leading std::string matters: a literal and the result of the conditional are both char
    // pointers, which cannot be added to each other. The lines below that start the same way need
    // it for the same reason.
    out += std::string(" bone arm parent=body pos=5,10 skew=0.5,-0.5 scale=2,3 z=2") +
           (colour ? " color=128,10,20,30" : "") + "\n";
    out += "  display 0 arm.png skin pos=5,-2 skew=1,1 scale=2,1\n"
           " bone body z=1\n"
           "  display 0 body.png skin\n"
           "  display 1 hat\n"
           " bone head parent=body z=3\n"
           "  display 2 fx/spark.plist\n"
           "  display 5  skin\n"
           "animation hero movements=walk,idle\n"
           " movement walk dr=9 to=2 tween=9 loop=0 easing=1 scale=2\n";
    out += std::string("  bone arm delay=0.5 scale=1 duration=") + (summed ? "5" : "0") + "\n";
    out += std::string("   frame 0") + (summed ? " dr=2" : "") + " pos=1,2 skew=" + (skewFixed ? "-3.283" : "3") +
           ",0" + (colour ? " color=100,0,50,255" : "") +
           " easing=-1 params=0,0.1,0,0.2,0,0.3,0,0.4 blend=770,1 event=step\n";
    out += std::string("   frame 2") + (summed ? " dr=3" : "") + " pos=3,0 skew=-3,0 display=-1 tween\n";
    // The closing frame copies the last one, with its duration, position, skew and display, and
    // only its index differs: 2 + 3 = 5. Without it the movement would have no key at its end.
    if (summed) {
        out += "   frame 5 dr=3 pos=3,0 skew=-3,0 display=-1 tween\n";
    }
    out += std::string("  bone body delay=0 scale=1 duration=") + (summed ? "5" : "0") + "\n";
    out += std::string("   frame 0") + (summed ? " dr=5" : "") + " z=4 tween\n";
    // The body has a single frame of duration 5, so its copy at 5 is the only other key and
    // nothing changes between the two.
    if (summed) {
        out += "   frame 5 dr=5 z=4 tween\n";
    }
    // The head has no frames under any version, so there is nothing to copy and its duration stays
    // 0 even where durations are summed.
    out += "  bone head delay=0 scale=1 duration=0\n"
           " movement idle dr=0 to=0 tween=0 loop=1 easing=0 scale=1\n"
           "texture arm.png size=40,60 pivot=0.25,0.5\n"
           " contour 4,6 4,0 0,0\n"
           "texture body.png size=20,20 pivot=0,0\n";
    return out;
}

class DataReaderTest : public ArmatureFixture {
protected:
    // Loads name through a search path of the fixture directory form.
    std::string loadFixture(const std::string& form, const std::string& name) {
        // The form is chosen by the directory alone; the reader is asked for the same plain name
        // each time and has to find the packed or scrambled variant itself. The dump is also asked
        // for by that name, because records are kept per requested path.
        CCFileUtils::sharedFileUtils()->setSearchPaths({armatureFixtures() + form + "/"});
        CCDataReaderHelper::addDataFromFile(name.c_str());
        return dumpFile(name);
    }
    static CCArmatureDataManager* manager() { return CCArmatureDataManager::sharedArmatureDataManager(); }
};

// Runs four forms times seven documents. The expected text does not depend on the form, so a
// difference in one form alone points at unpacking, and a difference in all four points at the
// reader.
TEST_F(DataReaderTest, EveryFixtureInEveryFormRegistersItsRecords) {
    struct Case {
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"hero_v1.xml", kXmlV1},
        {"hero_v2.xml", kXmlV2},
        {"hero_0.2.json", jsonExpected("0.2")},
        {"hero_0.3.json", jsonExpected("0.3")},
        {"hero_0.9.json", jsonExpected("0.9")},
        {"hero_1.0.json", jsonExpected("1.0")},
        {"hero_1.1.json", jsonExpected("1.1")},
    };
    for (const char* form : {"plain", "zlib", "gzip", "scrambled"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(form) + "/" + c.name);
            // The file names repeat from form to form, and a path already recorded is skipped.
            // Without this purge, the zlib, gzip and scrambled rounds would compare records left
            // over from the plain one and pass without reading anything.
            CCArmatureDataManager::purge();
            std::string dump;
            const std::string out = captureStdout([&] { dump = loadFixture(form, c.name); });
            EXPECT_EQ(dump, c.expected);
            // Nothing failed on the way: no read, inflate or load message.
            EXPECT_EQ(out.find("could not be loaded"), std::string::npos) << out;
            EXPECT_EQ(out.find("ZipUtils"), std::string::npos) << out;
        }
    }
}

// The readers' edge cases, each a small document read as a file of its own.
struct EdgeCase {
    // Shown as the trace of a failing check, so it should say which format and which rule the case
    // covers.
    const char* name;
    // Selects the parser: true sends the text to addDataFromJsonCache, false to addDataFromCache.
    bool json;
    std::string text;
    // Runs right after the text is parsed, while the manager still holds the records. A failing
    // ASSERT inside it leaves only this function, so the remaining cases of the table still run.
    std::function<void()> check;
};

std::string xmlArmature(const std::string& rootAttributes, const std::string& bones, const std::string& movements,
                        const std::string& textures = "") {
    // The root attributes are pasted directly behind the tag name, so a caller has to begin them
    // with a space. Armature and animation share the name a because the XML reader skips an
    // animation whose armature it does not know.
    return "<skeleton" + rootAttributes + "><armatures><armature name=\"a\">" + bones +
           "</armature></armatures><animations><animation name=\"a\">" + movements +
           "</animation></animations><TextureAtlas>" + textures + "</TextureAtlas></skeleton>";
}

// One movement "m" of one root bone "b" with the given frames.
std::string xmlFrames(const std::string& frames, const std::string& rootAttributes = "",
                      const std::string& boneAttributes = "") {
    // The bone is declared in the armature as well, since an XML movement bone without a matching
    // bone is dropped along with its frames. The bone attributes need a leading space too.
    return xmlArmature(rootAttributes, "<b name=\"b\"/>",
                       "<mov name=\"m\"><b name=\"b\"" + boneAttributes + ">" + frames + "</b></mov>");
}

std::string jsonFrames(const std::string& version, const std::string& frames, const std::string& extra = "") {
    // The version goes in as a bare number, not as a quoted string. No bone_data is given: unlike
    // the XML reader, the JSON reader accepts movement bones the armature does not declare. Text
    // passed as extra lands behind the animation array, so it has to bring its own leading comma.
    return R"({"armature_data": [{"name": "a", "version": )" + version +
           R"(}], "animation_data": [{"name": "a", "mov_data": [{"name": "m", "mov_bone_data": [{"name": "b", )"
           R"("frame_data": [)" +
           frames + "]}]}]}]" + extra + "}";
}

CCMovementBoneData* movementBone(const char* bone = "b", const char* movement = "m") {
    CCAnimationData* animation = CCArmatureDataManager::sharedArmatureDataManager()->getAnimationData("a");
    // A missing animation or movement gives null instead of a crash, so a case can tell a skipped
    // bone from a present one and a failed load shows up as a failed check.
    if (animation == nullptr || animation->getMovement(movement) == nullptr) {
        return nullptr;
    }
    return animation->getMovement(movement)->getMovementBoneData(bone);
}

CCFrameData* frameAt(int index, const char* bone = "b") {
    CCMovementBoneData* data = movementBone(bone);
    // The index is the position in the bone's frame list, not the frame's own frameIndex. With
    // frames at 0, 2, 5 and 9, index 3 returns the closing frame at 9.
    return data ? data->getFrameData(index) : nullptr;
}

std::vector<int> frameIndices(const char* bone = "b") {
    // Stays empty when the bone is missing, so the comparison in a case fails with a readable list
    // instead of dereferencing null.
    std::vector<int> indices;
    if (CCMovementBoneData* data = movementBone(bone)) {
        for (unsigned int i = 0; i < data->frames.count(); ++i) {
            indices.push_back(static_cast<CCFrameData*>(data->frames.objectAtIndex(i))->frameIndex);
        }
    }
    return indices;
}

CCArmatureData* armatureA() { return CCArmatureDataManager::sharedArmatureDataManager()->getArmatureData("a"); }
CCTextureData* textureT() { return CCArmatureDataManager::sharedArmatureDataManager()->getTextureData("t"); }

// Runs the checks (statements over f) on frame index of movement bone b.
#define EXPECT_FRAME(index, ...)                                                                                       \
    do {                                                                                                               \
        CCFrameData* f = frameAt(index);                                                                               \
        ASSERT_NE(f, nullptr) << "frame " << index;                                                                    \
        __VA_ARGS__;                                                                                                   \
    } while (0)

// Builds the table anew on each call. EXPECT_FRAME counts on its place inside a void lambda: its
// ASSERT_NE returns from there when the frame is missing, before the statements touch f. Those
// statements are separated by semicolons, and the commas in them are passed on through the
// variadic argument.
std::vector<EdgeCase> edgeCases() {
    // This and kMax are captured by value in the checks below. The lambdas run after edgeCases has
    // returned, so a capture by reference would point at locals that are gone.
    constexpr float kTwoPi = static_cast<float>(2 * 3.14159265358979323846);
    const int kMax = 2147483647;
    return {
        {"xml scale 0.5 halves positions and y turns over", false,
         xmlFrames(R"(<f x="10" y="5"/>)", R"( velmo_scale="0.5")"),
         [] { EXPECT_FRAME(0, EXPECT_FLOAT_EQ(f->x, 5); EXPECT_FLOAT_EQ(f->y, -2.5)); }},
        {"xml without a scale keeps positions", false, xmlFrames(R"(<f x="10" y="5"/>)"),
         [] { EXPECT_FRAME(0, EXPECT_FLOAT_EQ(f->x, 10); EXPECT_FLOAT_EQ(f->y, -5)); }},
        {"xml scale that is no number makes positions 0", false,
         xmlFrames(R"(<f x="10" y="5"/>)", R"( velmo_scale="half")"),
         [] { EXPECT_FRAME(0, EXPECT_FLOAT_EQ(f->x, 0); EXPECT_FLOAT_EQ(f->y, 0)); }},
        {"xml skews in degrees, y turned over", false, xmlFrames(R"(<f kX="90" kY="90"/>)"),
         [] { EXPECT_FRAME(0, EXPECT_NEAR(f->skewX, 1.5708, 1e-4); EXPECT_NEAR(f->skewY, -1.5708, 1e-4)); }},
        {"xml easing text and numbers", false,
         xmlArmature("", "<b name=\"b\"/>",
                     R"(<mov name="m" twE="NaN"><b name="b"><f twE="2"/><f twE="NaN"/><f twE="x"/><f twE="30"/>)"
                     R"(</b></mov><mov name="n" twE="2"/>)"),
         [] {
             // The file's 2 is stored as 3, while 30 further down is stored as it stands, so the
             // shift does not apply to every number. Both NaN and text that is no number give 0.
             // The movement's own twE follows the same rules: NaN gives 0 and 2 gives 3.
             EXPECT_FRAME(0, EXPECT_EQ(f->easing, 3));
             EXPECT_FRAME(1, EXPECT_EQ(f->easing, 0));
             EXPECT_FRAME(2, EXPECT_EQ(f->easing, 0));
             EXPECT_FRAME(3, EXPECT_EQ(f->easing, 30));
             CCAnimationData* animation = CCArmatureDataManager::sharedArmatureDataManager()->getAnimationData("a");
             ASSERT_NE(animation, nullptr);
             EXPECT_EQ(animation->getMovement("m")->easing, 0);
             EXPECT_EQ(animation->getMovement("n")->easing, 3);
         }},
        {"xml blend kinds", false, xmlFrames(R"(<f bd="3"/><f bd="5"/><f bd="8"/><f bd="9"/><f bd="-1"/>)"),
         [] {
             // Source and destination factors expected for bd 3, 5, 8, 9 and -1, in that order.
             // The last two are not among the kinds the reader maps, and both fall back to the
             // pair 1, 771.
             const std::pair<uint32_t, uint32_t> blends[] = {{774, 771}, {1, 769}, {770, 1}, {1, 771}, {1, 771}};
             for (int i = 0; i < 5; ++i) {
                 EXPECT_FRAME(i, EXPECT_EQ(f->blendFunc.src, blends[i].first) << i;
                              EXPECT_EQ(f->blendFunc.dst, blends[i].second) << i);
             }
         }},
        {"xml colour transform", false, xmlFrames(R"(<f><colorTransform aM="50" a="0"/></f><f/>)"),
         [] {
             // The multiplier is a percentage of 255 cut to a whole number: 50 gives 127.5 and is
             // stored as 127. The element has no attribute for red, and red then reads 100, not
             // 255. The next frame has no element at all, which leaves alpha at 255 and useColor
             // off.
             EXPECT_FRAME(0, EXPECT_EQ(f->alpha, 127); EXPECT_EQ(f->red, 100); EXPECT_TRUE(f->useColor));
             EXPECT_FRAME(1, EXPECT_EQ(f->alpha, 255); EXPECT_FALSE(f->useColor));
         }},
        {"xml skews 3 then -3 turn the short way", false,
         xmlFrames(R"(<f kX="171.88734" kY="-171.88734"/><f kX="-171.88734" kY="171.88734"/>)"),
         [=] {
             // 171.88734 degrees are 3 radians. Frame 0 and frame 1 are 6 radians apart, so the
             // earlier frame is moved by a full turn to -3.283 and the later one keeps its -3. The
             // y values have opposite signs in the file because y is turned over, so both axes end
             // up with the same numbers.
             EXPECT_FRAME(0, EXPECT_NEAR(f->skewX, 3 - kTwoPi, 1e-4); EXPECT_NEAR(f->skewY, 3 - kTwoPi, 1e-4));
             EXPECT_FRAME(1, EXPECT_NEAR(f->skewX, -3, 1e-4); EXPECT_NEAR(f->skewY, -3, 1e-4));
         }},
        {"xml durations 2, 3, 4", false, xmlFrames(R"(<f dr="2"/><f dr="3"/><f dr="4"/>)"),
         [] {
             // Each frame starts where the previous ones end: 0, then 2, then 2 + 3 = 5. The total
             // of 9 becomes both the bone's duration and the index of a closing copy of the last
             // frame, which is why frame 3 carries duration 4.
             EXPECT_EQ(frameIndices(), (std::vector<int>{0, 2, 5, 9}));
             ASSERT_NE(movementBone(), nullptr);
             EXPECT_FLOAT_EQ(movementBone()->duration, 9);
             EXPECT_FRAME(3, EXPECT_EQ(f->duration, 4));
         }},
        {"xml negative duration is kept", false, xmlFrames(R"(<f dr="2"/><f dr="-3"/><f dr="4"/>)"),
         [] {
             // The running sum goes 2, then 2 - 3 = -1, then -1 + 4 = 3, so indices need not rise
             // and may fall below 0. Code that walks the frames cannot take ascending order for
             // granted.
             EXPECT_EQ(frameIndices(), (std::vector<int>{0, 2, -1, 3}));
             EXPECT_FRAME(1, EXPECT_EQ(f->duration, -3));
             EXPECT_FLOAT_EQ(movementBone()->duration, 3);
         }},
        {"xml index after a sum past the int range saturates", false,
         xmlFrames(R"(<f dr="2147483647"/><f dr="5"/><f dr="1"/>)"),
         [=] {
             // The second frame starts at the largest int. Adding 5 and then 1 would overflow a
             // signed int, which is undefined behaviour in C++, so both later indices stay at that
             // maximum. The durations themselves are not altered.
             EXPECT_EQ(frameIndices(), (std::vector<int>{0, kMax, kMax, kMax}));
             EXPECT_FRAME(1, EXPECT_EQ(f->duration, 5));
         }},
        {"xml movement bone without frames", false, xmlFrames(""),
         [] {
             ASSERT_NE(movementBone(), nullptr);
             // With no last frame to copy, no closing frame is made either; the bone is still
             // registered, with an empty list.
             EXPECT_EQ(movementBone()->frames.count(), 0u);
             EXPECT_FLOAT_EQ(movementBone()->duration, 0);
         }},
        {"xml delay above 0 loses 1", false, xmlFrames("", "", R"( dl="3" sc="2")"),
         [] {
             // A dl of 3 is stored as 2, whereas the -1 of the next case is stored unchanged. The
             // scale beside it is taken as written.
             EXPECT_FLOAT_EQ(movementBone()->delay, 2);
             EXPECT_FLOAT_EQ(movementBone()->scale, 2);
         }},
        {"xml negative delay stays", false, xmlFrames("", "", R"( dl="-1")"),
         [] { EXPECT_FLOAT_EQ(movementBone()->delay, -1); }},
        {"xml pivots from pixels, a side of no length keeps 0.5", false,
         xmlArmature("", "", "",
                     R"(<SubTexture name="t" pX="10" pY="30" width="40" height="60"/>)"
                     R"(<SubTexture name="u" pX="10" pY="30" width="0" height="0"/>)"),
         [] {
             ASSERT_NE(textureT(), nullptr);
             // The pivot is stored as a share of the side: 10 of 40 pixels is 0.25 and 30 of 60 is
             // 0.5. Texture u has sides of 0, where the division has no meaning, and so keeps the
             // default.
             EXPECT_FLOAT_EQ(textureT()->pivotX, 0.25f);
             EXPECT_FLOAT_EQ(textureT()->pivotY, 0.5f);
             CCTextureData* u = CCArmatureDataManager::sharedArmatureDataManager()->getTextureData("u");
             ASSERT_NE(u, nullptr);
             EXPECT_EQ(u->pivotX, 0.5f);
             EXPECT_EQ(u->pivotY, 0.5f);
         }},
        {"xml second movement bone of a name is skipped", false,
         xmlArmature("", "<b name=\"b\"/>",
                     R"(<mov name="m"><b name="b"><f dr="2"/></b><b name="b"><f dr="7"/><f/></b></mov>)"),
         [] {
             // These are the frames of the first b: one frame of duration 2 and its closing copy.
             // Had the second b replaced or extended it, an index of 7 would appear.
             EXPECT_EQ(frameIndices(), (std::vector<int>{0, 2}));
         }},
        {"xml movement bone without its bone is skipped", false,
         xmlArmature("", "<b name=\"b\"/>", R"(<mov name="m"><b name="z"><f/></b><b name="b"><f/></b></mov>)"),
         [] {
             // The unknown bone z comes first in the file, so finding b shows that skipping z does
             // not end the reading of the movement.
             EXPECT_EQ(movementBone("z"), nullptr);
             EXPECT_NE(movementBone("b"), nullptr);
         }},
        {"xml animation without its armature is skipped", false,
         R"(<s><animations><animation name="a"><mov name="m"><b name="b"><f/></b></mov></animation></animations>)"
         R"(<TextureAtlas><SubTexture name="t"/></TextureAtlas></s>)",
         [] {
             // Only the animation is dropped. The texture that follows it in the same document is
             // still read, so the missing armature does not abort the load.
             EXPECT_EQ(CCArmatureDataManager::sharedArmatureDataManager()->getAnimationData("a"), nullptr);
             EXPECT_NE(textureT(), nullptr);
         }},
        {"xml displays and bones", false,
         xmlArmature("",
                     R"(<b name="b" parent="p" z="0x10"><d name="s.png"/><d name="n" isArmature="1"/></b>)"
                     R"(<b name="b" z="4"/><b z="9"/>)",
                     ""),
         [] {
             ASSERT_NE(armatureA(), nullptr);
             // A second bone of a name replaces the first; a bone without a
             // name is not stored.
             EXPECT_EQ(armatureA()->bones.count(), 1u);
             // 4 is the order given by the second b. The first had 0x10 and the nameless bone 9,
             // so either one winning would show here.
             EXPECT_EQ(armatureA()->getBoneData("b")->zOrder, 4);
         }},
        {"xml display kinds", false,
         xmlArmature("", R"(<b name="b" parent="p" z="0x10"><d name="s.png"/><d name="n" isArmature="1"/></b>)", ""),
         [] {
             CCBoneData* bone = armatureA()->getBoneData("b");
             ASSERT_NE(bone, nullptr);
             EXPECT_EQ(bone->parentName, "p");
             // The attribute 0x10 is read as hexadecimal, hence 16; a purely decimal reading would
             // stop at the x and give 0.
             EXPECT_EQ(bone->zOrder, 16);
             ASSERT_EQ(bone->displays.count(), 2u);
             EXPECT_EQ(static_cast<CCDisplayData*>(bone->displays.objectAtIndex(0))->displayType, 0);
             EXPECT_EQ(static_cast<CCDisplayData*>(bone->displays.objectAtIndex(1))->displayType, 1);
             EXPECT_EQ(static_cast<CCDisplayData*>(bone->displays.objectAtIndex(1))->displayName, "n");
         }},
        {"xml movement attributes", false, xmlArmature("", "", R"(<mov name="m" dr="30" to="10" drTW="20" lp="0"/>)"),
         [] {
             CCMovementData* m =
                 CCArmatureDataManager::sharedArmatureDataManager()->getAnimationData("a")->getMovement("m");
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->duration, 30);
             EXPECT_EQ(m->durationTo, 10);
             EXPECT_EQ(m->durationTween, 20);
             EXPECT_FALSE(m->loop);
         }},
        {"xml contour y turned over", false,
         xmlArmature("", "", "", R"(<SubTexture name="t"><con><con_vt x="1.5" y="2.5"/><con_vt/></con></SubTexture>)"),
         [] {
             ASSERT_NE(textureT(), nullptr);
             auto* contour = static_cast<CCContourData*>(textureT()->contours.objectAtIndex(0));
             auto* v = static_cast<CCContourVertex2*>(contour->vertices.objectAtIndex(0));
             EXPECT_FLOAT_EQ(v->x, 1.5f);
             EXPECT_FLOAT_EQ(v->y, -2.5f);
         }},
        {"xml without a root registers nothing", false, "no xml here", [] { EXPECT_EQ(armatureA(), nullptr); }},

        {"json content scale", true,
         R"({"content_scale": 0.5, "armature_data": [{"name": "a", "version": 1.1, "bone_data": [{"name": "b", "x": 10,)"
         R"( "display_data": [{"displayType": 0, "skin_data": [{"x": 10}]}]}]}],)"
         R"( "animation_data": [{"name": "a", "mov_data": [{"name": "m", "mov_bone_data": [{"name": "b", "frame_data": [{"x": 10}]}]}]}]})",
         [] {
             CCBoneData* bone = armatureA()->getBoneData("b");
             // The one content_scale applies to bones, skins and frames alike: the 10 in each of
             // the three places becomes 5.
             EXPECT_FLOAT_EQ(bone->x, 5);
             auto* sprite = static_cast<CCSpriteDisplayData*>(bone->displays.objectAtIndex(0));
             EXPECT_FLOAT_EQ(sprite->skinData.x, 5);
             // A skin without kX skews by 1, not 0.
             EXPECT_FLOAT_EQ(sprite->skinData.skewX, 1);
             EXPECT_FRAME(0, EXPECT_FLOAT_EQ(f->x, 5));
         }},
        {"json 0.2 sums durations and closes with a copy", true, jsonFrames("0.2", R"({"dr": 2}, {"dr": 3})"),
         [] {
             EXPECT_EQ(frameIndices(), (std::vector<int>{0, 2, 5}));
             EXPECT_FLOAT_EQ(movementBone()->duration, 5);
             EXPECT_FRAME(2, EXPECT_EQ(f->duration, 3));
         }},
        {"json 0.2 negative duration is kept", true, jsonFrames("0.2", R"({"dr": 2}, {"dr": -3}, {})"),
         [] {
             // The third frame starts at 2 - 3 = -1. It has no dr and counts as 1 long, so the
             // closing copy lands at 0.
             EXPECT_EQ(frameIndices(), (std::vector<int>{0, 2, -1, 0}));
             EXPECT_FRAME(1, EXPECT_EQ(f->duration, -3));
         }},
        {"json 0.2 index after a sum past the int range saturates", true,
         jsonFrames("0.2", R"({"dr": 2147483647}, {"dr": 5})"),
         [=] {
             EXPECT_EQ(frameIndices(), (std::vector<int>{0, kMax, kMax}));
         }},
        {"json without a version reads as 0.1", true,
         R"({"armature_data": [{"name": "a"}], "animation_data": [{"name": "a", "mov_data": [{"name": "m",)"
         R"( "mov_bone_data": [{"name": "b", "frame_data": [{"dr": 4, "fi": 9}]}]}]}]})",
         [] {
             // An absent version takes the path that sums durations: the fi of 9 is ignored, the
             // frame sits at 0 and its copy at 4.
             EXPECT_FLOAT_EQ(armatureA()->dataVersion, 0.1f);
             EXPECT_EQ(frameIndices(), (std::vector<int>{0, 4}));
         }},
        {"json 0.3 takes indices and closes with nothing", true,
         jsonFrames("0.3", R"({"dr": 2, "fi": 0}, {"dr": 3, "fi": 7})"),
         [] {
             // The indices come straight from fi. The dr values are ignored, so each frame keeps
             // duration 1, the bone's duration stays 0 and no copy is added behind index 7.
             EXPECT_EQ(frameIndices(), (std::vector<int>{0, 7}));
             EXPECT_FLOAT_EQ(movementBone()->duration, 0);
             EXPECT_FRAME(1, EXPECT_EQ(f->duration, 1));
         }},
        {"json 0.9 turns skews the short way", true, jsonFrames("0.9", R"({"kX": 3}, {"kX": -3})"),
         [=] { EXPECT_FRAME(0, EXPECT_NEAR(f->skewX, 3 - kTwoPi, 1e-5)); }},
        {"json 1.0 keeps skews", true, jsonFrames("1.0", R"({"kX": 3}, {"kX": -3})"),
         [] { EXPECT_FRAME(0, EXPECT_FLOAT_EQ(f->skewX, 3)); }},
        {"json 1.0 reads no colour object", true, jsonFrames("1.0", R"({"color": {"a": 1, "r": 2}})"),
         [] { EXPECT_FRAME(0, EXPECT_FALSE(f->useColor); EXPECT_EQ(f->alpha, 255)); }},
        {"json 1.1 reads the colour object", true, jsonFrames("1.1", R"({"color": {"a": 1, "r": 2}}, {})"),
         [] {
             // Channels missing from the object are 255, unlike the XML element, where a missing
             // red reads 100. The following frame has no colour object and does not inherit this
             // one.
             EXPECT_FRAME(0, EXPECT_TRUE(f->useColor); EXPECT_EQ(f->alpha, 1); EXPECT_EQ(f->red, 2);
                          EXPECT_EQ(f->green, 255));
             EXPECT_FRAME(1, EXPECT_FALSE(f->useColor));
         }},
        {"json display kinds keep their number", true,
         R"({"armature_data": [{"name": "a", "bone_data": [{"name": "b", "display_data": [{"displayType": 5, "name": "x"},)"
         R"( {"displayType": 2, "plist": "p.plist"}, {"displayType": 1, "name": "n"}]}]}]})",
         [] {
             CCBoneData* bone = armatureA()->getBoneData("b");
             ASSERT_EQ(bone->displays.count(), 3u);
             auto* odd = static_cast<CCDisplayData*>(bone->displays.objectAtIndex(0));
             // An unknown kind falls back to sprite data but keeps its number 5, and the name x is
             // not taken over. Code that switches on displayType therefore has to cope with values
             // outside the known kinds.
             EXPECT_NE(dynamic_cast<CCSpriteDisplayData*>(odd), nullptr);
             EXPECT_EQ(odd->displayType, 5);
             EXPECT_EQ(odd->displayName, "");
             auto* particle = static_cast<CCDisplayData*>(bone->displays.objectAtIndex(1));
             EXPECT_NE(dynamic_cast<CCParticleDisplayData*>(particle), nullptr);
             // The plist is made relative to the file's directory: the fx/ set as baseFilePath in
             // runEdgeCases is put in front of it.
             EXPECT_EQ(particle->displayName, "fx/p.plist");
             EXPECT_NE(dynamic_cast<CCArmatureDisplayData*>(bone->displays.objectAtIndex(2)), nullptr);
         }},
        {"json movement scale only with a duration", true,
         R"({"animation_data": [{"name": "a", "mov_data": [{"name": "m", "sc": 2}, {"name": "n", "sc": 2, "dr": 4}]}]})",
         [] {
             CCAnimationData* animation = CCArmatureDataManager::sharedArmatureDataManager()->getAnimationData("a");
             // The document has no armature_data, yet the animation is registered; the JSON reader
             // does not demand a known armature as the XML reader does.
             ASSERT_NE(animation, nullptr);
             EXPECT_FLOAT_EQ(animation->getMovement("m")->scale, 1);
             EXPECT_EQ(animation->getMovement("m")->duration, 0);
             EXPECT_FLOAT_EQ(animation->getMovement("n")->scale, 2);
         }},
        {"json contour vertices reversed", true,
         R"({"texture_data": [{"name": "t", "contour_data": [{"vertex": [{"x": 1}, {"x": 2}, {"x": 3}]}]}]})",
         [] {
             ASSERT_NE(textureT(), nullptr);
             auto* contour = static_cast<CCContourData*>(textureT()->contours.objectAtIndex(0));
             ASSERT_EQ(contour->vertices.count(), 3u);
             for (unsigned int i = 0; i < 3; ++i) {
                 EXPECT_FLOAT_EQ(static_cast<CCContourVertex2*>(contour->vertices.objectAtIndex(i))->x, 3.0f - i);
             }
             // A JSON texture without a pivot gets 0, whereas the XML reader falls back to 0.5.
             EXPECT_EQ(textureT()->pivotX, 0);
         }},
        {"json easing parameters", true,
         jsonFrames("1.1", R"({"twE": -1, "twEP": [0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8]}, {"twEP": []},)"
                           R"( {"twE": -1, "twEP": [0.5, 0.25]})"),
         [] {
             EXPECT_FRAME(0, EXPECT_EQ(f->easing, -1); EXPECT_EQ(f->easingParamCount, 8);
                          EXPECT_FLOAT_EQ(f->easingParams[7], 0.8f));
             EXPECT_FRAME(1, EXPECT_EQ(f->easingParamCount, 0); EXPECT_EQ(f->easingParams, nullptr));
             // Fewer values than the curve reads: the rest are 0.
             EXPECT_FRAME(2, EXPECT_EQ(f->easingParamCount, 2); EXPECT_FLOAT_EQ(
                              CCTweenFunction::tweenTo(0.5f, kCCTweenCustomEasing, f->easingParams), 0.125f * 0.25f));
         }},
        {"json of wrong kinds reads as absent", true,
         R"({"content_scale": "big", "armature_data": [{"name": 5, "bone_data": {"name": "b"}}, 7, null],)"
         R"( "texture_data": [{"name": "t", "width": "9", "contour_data": [{"vertex": [null, 3, {"x": "1"}]}]}]})",
         [] {
             CCArmatureDataManager* manager = CCArmatureDataManager::sharedArmatureDataManager();
             EXPECT_EQ(manager->getArmatureData("a"), nullptr);
             ASSERT_NE(textureT(), nullptr);
             EXPECT_EQ(textureT()->width, 0);
             auto* contour = static_cast<CCContourData*>(textureT()->contours.objectAtIndex(0));
             // Entries that are no objects, here null and 3, still produce a vertex each, so the
             // number of vertices always matches the array in the file.
             EXPECT_EQ(contour->vertices.count(), 3u);
         }},
        {"json that does not parse registers nothing", true, R"({"armature_data": [{"name": "a")",
         [] { EXPECT_EQ(armatureA(), nullptr); }},
        {"json whose root is no object registers nothing", true, R"([{"armature_data": [{"name": "a"}]}])",
         [] { EXPECT_EQ(armatureA(), nullptr); }},
    };
}

// Hands each text straight to a parser, without file lookup, unpacking or the check for already
// loaded paths. It is a function of its own so that the same table can run under two locales.
void runEdgeCases() {
    for (const EdgeCase& c : edgeCases()) {
        SCOPED_TRACE(c.name);
        // Nearly all cases use the names a, m, b and t, so records of the previous case would
        // satisfy or break the checks of the next.
        CCArmatureDataManager::purge();
        _DataInfo info;
        info.fileName = "edge";
        info.baseFilePath = "fx/";
        if (c.json) {
            CCDataReaderHelper::addDataFromJsonCache(c.text.c_str(), &info);
        } else {
            CCDataReaderHelper::addDataFromCache(c.text.c_str(), &info);
        }
        c.check();
    }
}

TEST_F(DataReaderTest, EdgeCasesOfBothFormatsAsOneTable) { runEdgeCases(); }

TEST_F(DataReaderTest, EdgeCasesReadTheSameUnderACommaDecimalLocale) {
    // Copied into a string because setlocale returns a pointer to storage that the next call may
    // overwrite, and the name is needed again at the end.
    const std::string previous = setlocale(LC_ALL, nullptr);
    ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is missing: run tools/install-deps.sh";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5"); // the locale is really in force
    // Functions such as strtod follow the locale: with a decimal comma they stop at the point and
    // read 0.5 as 0. The fractions in the table would reveal a reader that depends on them.
    runEdgeCases();
    CCArmatureDataManager::purge();
    CCFileUtils::sharedFileUtils()->setSearchPaths({armatureFixtures() + "plain/"});
    CCDataReaderHelper::addDataFromFile("hero_v1.xml");
    // Restored before the dump, so that only the reading happens under the comma locale and the
    // numbers are printed the way the expected text has them.
    setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(dumpFile("hero_v1.xml"), kXmlV1);
}

std::string zlibCompress(const std::string& text) {
    // Size goes in as the buffer's capacity and comes back as the number of bytes written.
    // compressBound gives room for the worst case, and the resize cuts the unused tail, which
    // would otherwise end up in the file as trailing zeros.
    uLongf size = compressBound(text.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size());
    out.resize(size);
    return out;
}

TEST_F(DataReaderTest, FailedLoadsStayUnrecordedAndLoadOnceTheFileIsThere) {
    const std::string good = xmlFrames(R"(<f dr="2"/>)");
    struct Case {
        const char* name;
        const char* path;
        // Puts the case's files in place and may override the key. It runs after the loop has
        // emptied the directory and set the good key.
        std::function<void()> prepare;
        // Text that must appear in the output besides the general line about the file; null means
        // that nothing more is demanded.
        const char* logged;
    };
    const Case cases[] = {
        {"missing", "a.xml", [] {}, nullptr},
        {"empty", "a.xml", [this] { writeFile("a.xml", ""); }, nullptr},
        {"unparsable", "a.xml", [this] { writeFile("a.xml", "<skeleton><armatures"); }, nullptr},
        {"bad packed data", "a.xml", [this] { writeFile("a.xml.gzvelmo", "not zlib at all"); }, "ZipUtils"},
        {"keyless scrambled", "a.xml",
         [this, good] {
             // The name has no dot before gzvelmo, unlike the packed file in the case above. That
             // spelling marks the scrambled form, the only one here that needs the key.
             Settings::shared().set("armature.scramble.key", "");
             writeFile("a.xmlgzvelmo", zlibCompress(good));
         },
         "the setting armature.scramble.key is missing or not 48 hex digits"},
        {"short key", "a.xml",
         [this, good] {
             Settings::shared().set("armature.scramble.key", "00112233");
             writeFile("a.xmlgzvelmo", zlibCompress(good));
         },
         "armature.scramble.key"},
        {"another kind of file", "data.bin", [this, good] { writeFile("data.bin", good); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCArmatureDataManager::purge();
        // A packed file left by an earlier case could be picked up in place of the one under test,
        // so every case starts from an empty directory.
        std::filesystem::remove_all(bundle);
        std::filesystem::create_directories(bundle);
        // The cases with a bad key leave it in the settings, so it is set again for each case, and
        // before prepare, which may replace it.
        Settings::shared().set("armature.scramble.key", kArmatureTestKey);
        c.prepare();
        const std::string out = captureStdout([&] { CCDataReaderHelper::addDataFromFile(c.path); });
        EXPECT_EQ(armatureA(), nullptr);
        const std::string line = std::string("armature file ") + c.path + " could not be loaded";
        EXPECT_NE(out.find(line), std::string::npos) << out;
        if (c.logged) {
            EXPECT_NE(out.find(c.logged), std::string::npos) << out;
        }
        // The key's value is never logged.
        EXPECT_EQ(out.find(kArmatureTestKey), std::string::npos);

        // Not recorded: once the file is there, the same path loads.
        if (std::string(c.path) == "a.xml") {
            // The broken file has to go first, or it could be found again instead of the plain
            // one. The key is not repaired for this second attempt: a plain file loads without it.
            std::filesystem::remove_all(bundle);
            std::filesystem::create_directories(bundle);
            writeFile("a.xml", good);
            CCDataReaderHelper::addDataFromFile(c.path);
            EXPECT_NE(armatureA(), nullptr);
        }
    }
}

TEST_F(DataReaderTest, ScrambledFilesUseEveryKeyByteInTurnAndTheRequestedExtension) {
    CCFileUtils::sharedFileUtils()->setSearchPaths({armatureFixtures() + "scrambled/"});
    // A key differing from the writer's in its last byte alone spoils every
    // 24th byte, which zlib's check finds.
    std::string wrong = kArmatureTestKey;
    // Picks a digit that is sure to differ while the key keeps its length and stays hexadecimal.
    // The load thus gets past the check of the key's format and fails on the data itself.
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    Settings::shared().set("armature.scramble.key", wrong);
    const std::string out = captureStdout([] { CCDataReaderHelper::addDataFromFile("hero_v1.xml"); });
    EXPECT_NE(out.find("ZipUtils"), std::string::npos) << out;
    EXPECT_EQ(manager()->getArmatureData("hero"), nullptr);

    // Same path, same file, only the setting has changed. This load works only if the failure was
    // not recorded and the key is taken from the settings anew.
    Settings::shared().set("armature.scramble.key", kArmatureTestKey);
    CCDataReaderHelper::addDataFromFile("hero_v1.xml");
    EXPECT_NE(manager()->getArmatureData("hero"), nullptr);

    // The extension is the requested path's: the JSON reader reads a packed
    // ExportJson file.
    writeFile("hero.ExportJson.gzvelmo", zlibCompress(R"({"armature_data": [{"name": "json"}]})"));
    // The search path still points at the fixtures; the file just written lies in the bundle
    // directory.
    CCFileUtils::sharedFileUtils()->setSearchPaths({bundle});
    CCDataReaderHelper::addDataFromFile("hero.ExportJson");
    EXPECT_NE(manager()->getArmatureData("json"), nullptr);
}

TEST_F(DataReaderTest, AnInflateBombIsRefusedUnderTheSettingsLimit) {
    // 64 KB, far below the 4 MB the file inflates to but well above its packed size, so the
    // refusal has to come from the inflated size.
    Settings::shared().set("zip.inflate_max_bytes", "65536");
    // 4 MB of spaces before the document: a few kilobytes packed.
    writeFile("bomb.xml.gzvelmo", zlibCompress(std::string(4 << 20, ' ') + xmlFrames(R"(<f dr="2"/>)")));
    const std::string out = captureStdout([] { CCDataReaderHelper::addDataFromFile("bomb.xml"); });
    // The fixed line of the refusal, and the limit that refused it.
    EXPECT_NE(out.find("Engine: ZipUtils: inflated data larger than 65536 bytes (the zip.inflate_max_bytes "
                       "setting)\nEngine: engine: ZipUtils: Out of memory while decompressing map data!\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("armature file bomb.xml could not be loaded"), std::string::npos) << out;
    EXPECT_EQ(armatureA(), nullptr);

    // The same file under the default limit loads.
    Settings::shared().set("zip.inflate_max_bytes", "268435456");
    CCDataReaderHelper::addDataFromFile("bomb.xml");
    EXPECT_NE(armatureA(), nullptr);
}

TEST_F(DataReaderTest, ALoadedPathIsSkippedAndADifferentlyWrittenPathIsNot) {
    writeFile("a.xml", xmlFrames(R"(<f dr="2"/>)"));
    CCDataReaderHelper::addDataFromFile("a.xml");
    CCArmatureData* first = armatureA();
    ASSERT_NE(first, nullptr);
    // Keeps the first armature alive after the manager has let go of it. Otherwise its memory
    // could be reused for the new armature, and comparing the two addresses would prove nothing.
    first->retain();
    CCDataReaderHelper::addDataFromFile("a.xml");
    EXPECT_EQ(armatureA(), first);
    // A second reading would list the armature twice under this path.
    EXPECT_EQ(manager()->getRelativeData("a.xml")->armatures.size(), 1u);
    CCDataReaderHelper::addDataFromFile("./a.xml");
    // Paths are compared as written, without normalising, so ./a.xml counts as a new file. It is
    // read again and its armature takes the place of the first under the same name.
    EXPECT_NE(armatureA(), first);
    first->release();
}

TEST_F(DataReaderTest, AnAnimationFindsItsArmatureInAnEarlierFile) {
    writeFile("bones.xml", xmlArmature("", R"(<b name="b"/>)", ""));
    writeFile("moves.xml", R"(<s><animations><animation name="a"><mov name="m"><b name="b"><f dr="3"/></b></mov>)"
                           R"(</animation></animations></s>)");
    CCDataReaderHelper::addDataFromFile("bones.xml");
    CCDataReaderHelper::addDataFromFile("moves.xml");
    // The bone b is declared only in bones.xml. That the frames at 0 and 3 exist shows the reader
    // looks it up in the shared manager and not just in the document at hand; bones.xml must
    // therefore be loaded first.
    EXPECT_EQ(frameIndices(), (std::vector<int>{0, 3}));
    // The animation is listed under the file that brought it, not under the one that holds its
    // armature.
    EXPECT_EQ(manager()->getRelativeData("moves.xml")->animations, std::vector<std::string>{"a"});
}

} // namespace
} // namespace engine::test
