// WidgetPropertiesReader: the base of the two generations of readers that
// turn the widget tree of a UI file into widgets, one made for each file.
// It holds the file's directory, which prefixes every image and font name,
// reads the file's top level the same way for both (sprite sheets, design
// size, the tree, the action timeline) and counts how deep the tree walk
// is: records nested deeper than kMaxNesting give no widget, so a hostile
// file cannot run the walk off the stack. What the walk leaves out (a record
// of no class it knows, the records past the depth) is told in a line
// naming the file.
#pragma once

#include "Studio/Json/RapidJson.h"
#include "cocoa/CCObject.h"

#include <string>

namespace engine::ui {
class Widget;
}

namespace engine::extension {

class WidgetReaderProtocol;

class WidgetPropertiesReader : public CCObject {
public:
    // The deepest record that still gives a widget (the root is at 1).
    static constexpr int kMaxNesting = 128;

    // The root widget of the file whose top level is data, read from the
    // directory fullPath; null when the tree gives no widget.
    virtual ui::Widget* createWidget(const rapidjson::Value& data, const char* fullPath, const char* fileName) = 0;
    // The widget of one record with its children (autoreleased), or null.
    virtual ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& data) = 0;
    virtual void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, ui::Widget* widget,
                                                        const rapidjson::Value& options) = 0;
    virtual void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType, ui::Widget* widget,
                                                              const rapidjson::Value& customOptions) = 0;

    const std::string& getFilePath() const { return m_strFilePath; }

protected:
    // What createWidget does in both generations.
    ui::Widget* readTopLevel(const rapidjson::Value& data, const char* fullPath, const char* fileName);
    // A record of no class this generation reads: one line naming the file,
    // the widget and its class (or its lack of one).
    void refuseClass(const rapidjson::Value& data, const char* className);

    // Counts one level of the tree walk while it lives; deeper() tells
    // whether the record it stands for is beyond the limit.
    class Nesting {
    public:
        explicit Nesting(int& depth) : m_depth(depth) { ++m_depth; }
        ~Nesting() { --m_depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        bool tooDeep() const { return m_depth > kMaxNesting; }

    private:
        int& m_depth;
    };

    // Whether the record a level stands for is beyond the limit; the first
    // such record of a file is told in a line.
    bool tooDeep(const Nesting& level);

    std::string m_strFilePath;
    int m_nesting = 0;
    // The file as the lines name it: its full path.
    std::string m_strFileForLines;
    bool m_bToldTooDeep = false;
};

} // namespace engine::extension
