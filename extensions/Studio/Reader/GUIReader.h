// GUIReader: the reader of UI files, the JSON the studio's UI editor
// exports. It reads a file, loads the sprite sheets it lists, picks the
// older or the current generation of property readers by the file's
// version, builds the widget tree, gives a root without size the file's
// design size, remembers each file's design size and hands the file's
// action timeline to the studio action manager.
//
// A file that cannot be read, is empty or starts with a zero byte gives
// null with a message on standard output; text that is not JSON, or a file
// without a widget tree, gives null too. One shared reader, made on first
// use and deleted by purge(); main thread only.
#pragma once

#include "Studio/Json/RapidJson.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

#include <map>
#include <string>

namespace engine::ui {
class Widget;
}

namespace engine::extension {

class GUIReader : public CCObject {
public:
    // A parser of a custom widget class's properties: (class name, widget,
    // the parsed "customProperty" text).
    using SEL_ParseEvent = void (CCObject::*)(const std::string&, CCObject*, const rapidjson::Value&);

    GUIReader();
    ~GUIReader() override;

    // The shared reader, made on first use (not autoreleased).
    static GUIReader* shareReader();
    // Deletes the shared reader; the next shareReader() makes a new one.
    static void purge();
    // Makes the shared reader the render component's maker of a UI file's
    // widgets (the readers' registration, registerStudioReader, does it).
    static void installForComponents();

    // The root widget of the UI file (autoreleased), or null.
    ui::Widget* widgetFromJsonFile(const char* fileName);
    // A version text's number: four parts a.b.c.d give a*1000 + b*100 +
    // c*10 + d (parts are not clamped); a text under 7 characters gives 0.
    int getVersionInteger(const char* version);
    // Records the design size of fileName as "{w,h}", replacing an earlier one.
    void storeFileDesignSize(const char* fileName, const CCSize& size);
    // The recorded design size text of fileName, or null.
    const char* getFileDesignSizeText(const char* fileName) const;
    // The directory of the last file read, ending with "/" (empty before).
    const std::string& getFilePath() const { return m_strFilePath; }
    // The name of the UI file being read, as given (empty before).
    const std::string& getFileName() const { return m_strFileName; }

    // Runs the parser registered for classType, if both a target and a
    // parser are.
    void parseCustomWidget(const std::string& classType, CCObject* widget, const rapidjson::Value& customOptions);

private:
    std::string m_strFilePath;
    std::string m_strFileName;
    CCDictionary* m_pFileDesignSizes;
    std::map<std::string, SEL_ParseEvent> m_mapParseSelector;
    std::map<std::string, CCObject*> m_mapObject;
};

} // namespace engine::extension
