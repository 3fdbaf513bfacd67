/*
 * Turns a UI file into a widget tree: it resolves the path, loads and parses the text, and hands
 * the document to one of two property readers chosen by the file's version number. The studio
 * widgets must be registered first, or nothing is read. The directory and name of the file are
 * kept in the shared reader and replaced by the next read that gets past that check. Design sizes
 * are held as text by file name, and custom property parsers are looked up by class name in a pair
 * of maps.
 */
#include "Studio/Reader/GUIReader.h"

#include "CCBReader/CCData.h"
#include "Studio/Components/CCComRender.h"
#include "Studio/GUI/Button.h"
#include "Studio/GUI/CheckBox.h"
#include "Studio/GUI/ImageView.h"
#include "Studio/GUI/Label.h"
#include "Studio/GUI/LabelAtlas.h"
#include "Studio/GUI/LabelBMFont.h"
#include "Studio/GUI/ListView.h"
#include "Studio/GUI/LoadingBar.h"
#include "Studio/GUI/PageView.h"
#include "Studio/GUI/Slider.h"
#include "Studio/GUI/TextField.h"
#include "Studio/GUI/Widget.h"
#include "Studio/GUI/WidgetTypes.h"
#include "Studio/Json/DictionaryHelper.h"
#include "Studio/Reader/WidgetPropertiesReader0250.h"
#include "Studio/Reader/WidgetPropertiesReader0300.h"
#include "Studio/Trigger/ObjectFactory.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "support/InputRefusal.h"
#include "support/Numbers.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine::extension {

using DH = DictionaryHelper;

namespace {
GUIReader* s_sharedGUIReader = nullptr;

// The version from which files are read by the current generation.
constexpr int kCurrentReaderVersion = 250;
} // namespace

// create() gives an autoreleased dictionary, so it is retained here to outlive the current pool;
// the destructor's release matches this.
GUIReader::GUIReader() : m_pFileDesignSizes(CCDictionary::create()) { m_pFileDesignSizes->retain(); }

// m_mapObject holds plain pointers, so clearing it releases none of the targets.
GUIReader::~GUIReader() {
    m_pFileDesignSizes->removeAllObjects();
    m_pFileDesignSizes->release();
    m_mapParseSelector.clear();
    m_mapObject.clear();
}

GUIReader* GUIReader::shareReader() {
    if (s_sharedGUIReader == nullptr) {
        s_sharedGUIReader = new GUIReader();
    }
    return s_sharedGUIReader;
}

// The callback asks for the shared reader on each call instead of holding a pointer, so it still
// works after purge().
void GUIReader::installForComponents() {
    CCComRender::setWidgetFileReader(
        [](const char* path) { return GUIReader::shareReader()->widgetFromJsonFile(path); });
}

// The static is cleared before the release, so shareReader() cannot hand out the reader while it
// is being destroyed.
void GUIReader::purge() {
    GUIReader* reader = s_sharedGUIReader;
    s_sharedGUIReader = nullptr;
    if (reader != nullptr) {
        reader->release();
    }
}

int GUIReader::getVersionInteger(const char* version) {
    if (version == nullptr) {
        return 0;
    }
    std::string rest = version;
    // Seven characters is the shortest a.b.c.d, so "0.2.5" gives 0 and counts as an old file.
    if (rest.length() < 7) {
        return 0;
    }
    int parts[4] = {0, 0, 0, 0};
    for (int& part : parts) {
        const size_t dot = rest.find('.');
        // The part is copied before rest is shortened, so the last part keeps all its characters.
        // With only three parts the fourth is made from what is left: "1.2.345" yields 1, 2, 345
        // and then 34, in all 4684.
        const std::string text = rest.substr(0, dot);
        if (dot == std::string::npos) {
            // No separator left: the rest loses its last character.
            if (!rest.empty()) {
                rest.pop_back();
            }
        } else {
            rest = rest.substr(dot + 1);
        }
        part = ccAtoi(text.c_str());
    }
    // Parts near the ends of int saturate rather than overflow.
    const long long value = 1000LL * parts[0] + 100LL * parts[1] + 10LL * parts[2] + parts[3];
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void GUIReader::storeFileDesignSize(const char* fileName, const CCSize& size) {
    if (m_pFileDesignSizes == nullptr || fileName == nullptr) {
        return;
    }
    // Must be in scope while the text is formatted: the sizes are separated by a comma, so a
    // decimal comma from %f would make them ambiguous. A size of 960 by 640 is stored as
    // "{960.000000,640.000000}".
    CLocaleScope cLocale;
    m_pFileDesignSizes->setObject(CCString::createWithFormat("{%f,%f}", size.width, size.height), fileName);
}

// The text belongs to the stored string, so a caller should copy it if it must last beyond a later
// store for the same file or a purge().
const char* GUIReader::getFileDesignSizeText(const char* fileName) const {
    if (fileName == nullptr) {
        return nullptr;
    }
    auto* text = dynamic_cast<CCString*>(m_pFileDesignSizes->objectForKey(fileName));
    return text ? text->getCString() : nullptr;
}

void GUIReader::parseCustomWidget(const std::string& classType, CCObject* widget,
                                  const rapidjson::Value& customOptions) {
    // Uses find() and not the index operator, which would add an empty entry for each unknown
    // class.
    auto target = m_mapObject.find(classType);
    auto selector = m_mapParseSelector.find(classType);
    if (target != m_mapObject.end() && selector != m_mapParseSelector.end() && target->second != nullptr &&
        selector->second != nullptr) {
        (target->second->*(selector->second))(classType, widget, customOptions);
    }
}

ui::Widget* GUIReader::widgetFromJsonFile(const char* fileName) {
    const char* name = fileName ? fileName : "";
    if (!ui::studioWidgetsRegistered()) {
        // The program left the widgets' registration out of its list.
        CCLog("GUIReader: %s not read: the studio widgets are not registered", name);
        return nullptr;
    }
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string fullPath = files->fullPathForFilename(name);
    // The slash is kept: "ui/main.json" gives "ui/", and a path without a slash gives an empty
    // directory.
    const size_t slash = fullPath.rfind('/');
    m_strFilePath = slash == std::string::npos ? std::string() : fullPath.substr(0, slash + 1);
    m_strFileName = name;

    unsigned long size = 0;
    unsigned char* bytes = files->getFileData(fullPath.c_str(), "r", &size);
    // The order matters: the first byte may be looked at only once the buffer is known to exist
    // and to hold something.
    if (bytes == nullptr || size == 0 || bytes[0] == 0) {
        std::printf("read json file[%s] error!\n", name);
        std::fflush(stdout);
        delete[] bytes;
        return nullptr;
    }
    rapidjson::Document document;
    std::string error;
    bool parsed = false;
    {
        auto* data = new CCData(bytes, size);
        parsed = DH::parse(document, reinterpret_cast<const char*>(data->getBytes()), data->getSize(), &error);
        data->release();
    }
    // The buffer is no longer needed, as this form of parsing copies strings into the document. It
    // is freed before the parse result is tested, so both outcomes release it.
    delete[] bytes;
    // A hand edit or a merge can break the editor's file; say where, rather
    // than read an empty document and blame its design size.
    if (!parsed) {
        ccRefuseInput(fullPath, "the UI file is no JSON: " + error);
        return nullptr;
    }

    // The pointer lies inside document, which is local to this call. A version that is missing or
    // not a string gives null, and so does a root that is no object; these files go to the older
    // generation.
    const char* version = DH::getStringValue_json(document, "version", nullptr);
    WidgetPropertiesReader* reader = nullptr;
    if (version != nullptr && getVersionInteger(version) >= kCurrentReaderVersion) {
        reader = new WidgetPropertiesReader0300();
    } else {
        reader = new WidgetPropertiesReader0250();
    }
    ui::Widget* root = reader->createWidget(document, m_strFilePath.c_str(), name);
    // Drops the reference from new once the tree is built; each file gets its own property reader,
    // so no member state carries over to the next.
    reader->release();
    return root;
}

} // namespace engine::extension
