// The BMFont text reader: glyph and kerning tables from files written as the
// format's tools write them (runs of spaces, CRLF, count lines, several
// pages), the atlas path, the checks that report and go on, and the cache.
#include "EngineTest.h"

#include "label_nodes/CCLabelBMFont.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace engine;
using namespace engine::test;

namespace {

// A font as a bitmap-font generator writes it: padded columns, the count
// lines, kerning with a negative amount.
const char* const kGeneratorFont =
    "info face=\"Arial\" size=32 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
    "padding=1,2,3,4 spacing=1,1 outline=0\n"
    "common lineHeight=36 base=29 scaleW=256 scaleH=128 pages=1 packed=0 alphaChnl=1 redChnl=0\n"
    "page id=0 file=\"arial_0.png\"\n"
    "chars count=3\n"
    "char id=32   x=0     y=0     width=0     height=0     xoffset=0     yoffset=29    xadvance=8     page=0  chnl=15\n"
    "char id=65   x=10    y=2     width=21    height=24    xoffset=-1    yoffset=5     xadvance=20    page=0  chnl=15\n"
    "char id=86   x=31.5  y=2     width=22    height=24    xoffset=0     yoffset=5     xadvance=21    page=0  chnl=15\n"
    "kernings count=2\n"
    "kerning first=65  second=86  amount=-2\n"
    "kerning first=86  second=65  amount=-3\n";

std::string withCRLF(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

class BMFontTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dir =
            std::filesystem::temp_directory_path() / ("bmfont-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "fonts");
    }
    void TearDown() override {
        FNTConfigRemoveCache();
        std::filesystem::remove_all(dir);
        EngineTest::TearDown();
    }
    std::string write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    // A summary of every glyph and pair, to compare two configurations.
    static std::string tables(CCBMFontConfiguration* c) {
        std::map<unsigned, std::string> glyphs;
        for (const auto& [id, d] : c->m_pFontDefDictionary) {
            glyphs[id] = std::to_string(d.charID) + ":" + std::to_string(d.rect.origin.x) + "," +
                         std::to_string(d.rect.origin.y) + "," + std::to_string(d.rect.size.width) + "," +
                         std::to_string(d.rect.size.height) + "," + std::to_string(d.xOffset) + "," +
                         std::to_string(d.yOffset) + "," + std::to_string(d.xAdvance);
        }
        std::map<int, int> kerning(c->m_pKerningDictionary.begin(), c->m_pKerningDictionary.end());
        std::string out = "h" + std::to_string(c->m_nCommonHeight);
        for (const auto& [id, s] : glyphs) {
            out += " " + s;
        }
        for (const auto& [k, v] : kerning) {
            out += " k" + std::to_string(k) + "=" + std::to_string(v);
        }
        return out + " set" + std::to_string(c->getCharacterSet()->size());
    }

    std::filesystem::path dir;
};

TEST_F(BMFontTest, GeneratorFileGivesTheGlyphAndKerningTables) {
    std::string log;
    CCBMFontConfiguration* c = nullptr;
    const std::string path = write("fonts/arial.fnt", kGeneratorFont);
    log = captureStdout([&] { c = FNTConfigLoadFile(path.c_str()); });
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_nCommonHeight, 36);
    EXPECT_EQ(c->getCharacterSet()->size(), 3u) << "the count line is no character";
    const ccBMFontDef& a = c->m_pFontDefDictionary.at(65);
    EXPECT_EQ(a.rect.origin.x, 10);
    EXPECT_EQ(a.rect.origin.y, 2);
    EXPECT_EQ(a.rect.size.width, 21);
    EXPECT_EQ(a.rect.size.height, 24);
    EXPECT_EQ(a.xOffset, -1);
    EXPECT_EQ(a.yOffset, 5);
    EXPECT_EQ(a.xAdvance, 20);
    EXPECT_EQ(c->m_pFontDefDictionary.at(86).rect.origin.x, 31.5f);
    EXPECT_EQ(c->m_pKerningDictionary.size(), 2u) << "the kernings count line is no pair";
    EXPECT_EQ(c->m_pKerningDictionary.at((65 << 16) | 86), -2);
    EXPECT_EQ(c->m_pKerningDictionary.at((86 << 16) | 65), -3);
    EXPECT_EQ(std::string(c->getAtlasName()), (dir / "fonts/arial_0.png").string());
    // Read as top, right, bottom, left; logged as left, top, right, bottom.
    EXPECT_EQ(c->m_tPadding.top, 1);
    EXPECT_EQ(c->m_tPadding.left, 4);
    EXPECT_NE(log.find("engine: padding: 4,1,2,3"), std::string::npos) << log;
}

TEST_F(BMFontTest, CRLFLinesGiveTheSameConfiguration) {
    CCBMFontConfiguration* lf = CCBMFontConfiguration::create(write("lf.fnt", kGeneratorFont).c_str());
    CCBMFontConfiguration* crlf = CCBMFontConfiguration::create(write("crlf.fnt", withCRLF(kGeneratorFont)).c_str());
    ASSERT_TRUE(lf && crlf);
    EXPECT_EQ(tables(lf), tables(crlf));
    EXPECT_EQ(std::string(crlf->getAtlasName()), (dir / "arial_0.png").string());
}

TEST_F(BMFontTest, LinePrefixesDecideExactly) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        // The page-size line must begin with lineHeight to be read.
        {"common scaleW=256 lineHeight=40\n", "h0 set0"},
        {"common lineHeight=40\n", "h40 set0"},
        // "char" followed by anything else is a definition; "chars c" is not.
        {"chars count=9\ncharacter id=7 xadvance=3\n", "h0 7:0.000000,0.000000,0.000000,0.000000,0,0,3 set1"},
        // A repeated id keeps the last line and is in the set once.
        {"char id=5 x=1\nchar id=5 x=2\n", "h0 5:2.000000,0.000000,0.000000,0.000000,0,0,0 set1"},
        // Case matters, and a short line matches nothing.
        {"Char id=5\nchar\nkerning\n", "h0 0:0.000000,0.000000,0.000000,0.000000,0,0,0 set1"},
        // Kerning: the second code keeps its low 16 bits; a large first code
        // is shifted in 32 bits without overflow; the last pair wins.
        {"kerning first=1 second=-1 amount=4\n", "h0 k131071=4 set0"},
        {"kerning first=65 second=66 amount=1\nkerning first=65 second=66 amount=7\n", "h0 k4259906=7 set0"},
        {"kerning first=65535 second=1 amount=2\n", "h0 k-65535=2 set0"},
        // 16-bit fields keep the low bits of what they read; missing keys
        // start at zero; trailing text after a number is ignored.
        {"char id=70000 xoffset=65537 yoffset=-2x xadvance=\n",
         "h0 70000:0.000000,0.000000,0.000000,0.000000,1,-2,0 set1"},
        // Text after the last line feed is a line; the text stops at a zero byte.
        {"char id=1\nchar id=2", "h0 1:0.000000,0.000000,0.000000,0.000000,0,0,0 "
                                 "2:0.000000,0.000000,0.000000,0.000000,0,0,0 set2"},
        {"", "h0 set0"},
    };
    for (const Case& c : cases) {
        auto* config = new CCBMFontConfiguration();
        captureStdout([&] { config->parseConfigText(c.text, "x.fnt"); });
        EXPECT_EQ(tables(config), c.expected) << c.text;
        config->release();
    }
    auto* config = new CCBMFontConfiguration();
    config->parseConfigText(std::string_view("char id=1\0char id=2\n", 20), "x.fnt");
    EXPECT_EQ(config->getCharacterSet()->size(), 1u);
    config->release();
}

TEST_F(BMFontTest, AtlasNameIsRelativeToTheControlFileAndTheLastPageWins) {
    struct Case {
        const char* control;
        const char* text;
        const char* atlas;
    } cases[] = {
        {"fonts/title.fnt", "page id=0 file=\"title.png\"\n", "fonts/title.png"},
        {"title.fnt", "page id=0 file=\"title.png\"\n", "title.png"},
        {"title.fnt", "char id=1\n", ""},
        {"a/b.fnt", "page id=0 file=\"one.png\"\npage id=0 file=\"two.png\"\n", "a/two.png"},
        // An unterminated name leaves the atlas name as it was.
        {"a/b.fnt", "page id=0 file=\"one.png\"\npage id=0 file=\"two.png\n", "a/one.png"},
    };
    for (const Case& c : cases) {
        auto* config = new CCBMFontConfiguration();
        config->parseConfigText(c.text, c.control);
        EXPECT_EQ(std::string(config->getAtlasName()), c.atlas) << c.control << " " << c.text;
        config->release();
    }
}

TEST_F(BMFontTest, PageChecksReportAndReadingGoesOn) {
    auto* config = new CCBMFontConfiguration();
    const std::string log = captureStdout([&] {
        config->parseConfigText("common lineHeight=12 scaleW=1000000 scaleH=16 pages=2\n"
                                "page id=1 file=\"p1.png\"\n"
                                "char id=65 xadvance=9\n",
                                "f.fnt");
    });
    EXPECT_NE(log.find("Assert failed: CCLabelBMFont: page can't be larger than supported"), std::string::npos);
    EXPECT_NE(log.find("Assert failed: CCBitfontAtlas: only supports 1 page"), std::string::npos);
    EXPECT_NE(log.find("Assert failed: LabelBMFont file could not be found"), std::string::npos);
    EXPECT_EQ(config->m_nCommonHeight, 12);
    EXPECT_EQ(std::string(config->getAtlasName()), "p1.png");
    EXPECT_EQ(config->m_pFontDefDictionary.at(65).xAdvance, 9);
    config->release();
}

TEST_F(BMFontTest, UnreadableFileIsReportedAndNotCached) {
    const std::string path = (dir / "missing.fnt").string();
    CCBMFontConfiguration* c = nullptr;
    const std::string log = captureStdout([&] { c = FNTConfigLoadFile(path.c_str()); });
    EXPECT_EQ(c, nullptr);
    EXPECT_NE(log.find("Assert failed: CCBMFontConfiguration::parseConfigFile | Open file error."), std::string::npos);
    EXPECT_NE(log.find("engine: Error parsing FNTfile " + path), std::string::npos);
    write("missing.fnt", kGeneratorFont);
    EXPECT_NE(FNTConfigLoadFile(path.c_str()), nullptr) << "a later load tries the file again";
}

TEST_F(BMFontTest, CacheSharesByNameAndPurgeKeepsHeldConfigurations) {
    const std::string path = write("fonts/arial.fnt", kGeneratorFont);
    const std::string other = (dir / "fonts/../fonts/arial.fnt").string();
    CCBMFontConfiguration* first = FNTConfigLoadFile(path.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FNTConfigLoadFile(path.c_str()), first);
    CCBMFontConfiguration* second = FNTConfigLoadFile(other.c_str());
    EXPECT_NE(second, first) << "another form of the name reads the file again";

    first->retain(); // as a label holds it
    FNTConfigRemoveCache();
    EXPECT_EQ(first->m_pFontDefDictionary.at(65).xAdvance, 20);
    CCBMFontConfiguration* again = FNTConfigLoadFile(path.c_str());
    EXPECT_NE(again, nullptr);
    EXPECT_NE(again, first);
    EXPECT_EQ(tables(again), tables(first));
    first->release();
}

} // namespace
