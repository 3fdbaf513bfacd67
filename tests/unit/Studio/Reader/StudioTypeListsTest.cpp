// The studio class lists: every class name and older name a UI file gives
// makes the widget, and is read by the reader, that the name always stood
// for in either reader generation; each older name of a widget row is read
// by the 0.25 generation; and no name of one row shadows another's.
#include "GUIReaderTestSupport.h"

#include "Studio/Components/ComponentTypes.h"
#include "Studio/GUI/Button.h"
#include "Studio/GUI/CheckBox.h"
#include "Studio/GUI/ImageView.h"
#include "Studio/GUI/LabelAtlas.h"
#include "Studio/GUI/LabelBMFont.h"
#include "Studio/GUI/WidgetTypes.h"
#include "Studio/Json/DictionaryHelper.h"
#include "Studio/Reader/ReaderTypes.h"
#include "Studio/Reader/WidgetPropertiesReader0250.h"
#include "Studio/Reader/WidgetPropertiesReader0300.h"
#include "Studio/Reader/WidgetReader/ButtonReader.h"
#include "Studio/Reader/WidgetReader/CheckBoxReader.h"
#include "Studio/Reader/WidgetReader/ImageViewReader.h"
#include "Studio/Reader/WidgetReader/LabelAtlasReader.h"
#include "Studio/Reader/WidgetReader/LabelBMFontReader.h"
#include "Studio/Reader/WidgetReader/LabelReader.h"
#include "Studio/Reader/WidgetReader/ListViewReader.h"
#include "Studio/Reader/WidgetReader/LoadingBarReader.h"
#include "Studio/Reader/WidgetReader/PageViewReader.h"
#include "Studio/Reader/WidgetReader/SliderReader.h"
#include "Studio/Reader/WidgetReader/TextFieldReader.h"

#include <map>
#include <string>
#include <typeinfo>

namespace engine::test {
namespace {

using extension::DictionaryHelper;

// Notes the class of the reader each record is handed to.
class ListsRecordingReader0300 : public extension::WidgetPropertiesReader0300 {
public:
    // Notes the reader and then forwards to the base class, so the widget is still filled as it
    // would be without the recording.
    void setPropsForAllWidgetFromJsonDictionary(extension::WidgetReaderProtocol* reader, ui::Widget* widget,
                                                const rapidjson::Value& options) override {
        // typeid on the dereferenced pointer gives the reader's run-time class, say ButtonReader,
        // rather than the protocol type of the parameter. Null must be kept out, since typeid
        // would throw on it. A type_info lives as long as the program, so the stored pointer
        // outlasts the reader.
        readBy = reader != nullptr ? &typeid(*reader) : nullptr;
        WidgetPropertiesReader0300::setPropsForAllWidgetFromJsonDictionary(reader, widget, options);
    }
    // Holds the last reader seen, so it can tell of one record at a time and has to be cleared
    // between records.
    const std::type_info* readBy = nullptr;
};

// One record of class name, read by the given generation.
template <typename Reader> ui::Widget* readRecord(Reader* reader, const std::string& className) {
    rapidjson::Document record;
    // The name is pasted in unescaped, so a quote or backslash in it would break the text. Button
    // gives {"classname":"Button","options":{}}; with no options and no children, the result
    // depends on the name alone.
    const std::string text = R"({"classname":")" + className + R"(","options":{}})";
    DictionaryHelper::parse(record, text.data(), text.size());
    return reader->widgetFromJsonDictionary(record);
}

using StudioTypeListsTest = GUIReaderTest;

TEST_F(StudioTypeListsTest, EveryNameMakesTheWidgetAndReaderItAlwaysStoodFor) {
    struct Case {
        const char* name;
        // Files of version 250 on; null: no widget.
        const std::type_info* current;
        const std::type_info* currentReader;
        // Older files; null: no widget.
        const std::type_info* older;
    };
    // Panel and TextButton work in both generations, Layout in the current one alone and DragPanel
    // in the older one alone. The entries "panel" and "TextButton " show that a name must match
    // exactly, in case and in trailing spaces.
    const Case cases[] = {
        {"Layout", &typeid(ui::Layout), &typeid(extension::LayoutReader), nullptr},
        {"Panel", &typeid(ui::Layout), &typeid(extension::LayoutReader), &typeid(ui::Layout)},
        {"ScrollView", &typeid(ui::ScrollView), &typeid(extension::ScrollViewReader), &typeid(ui::ScrollView)},
        {"DragPanel", nullptr, nullptr, &typeid(ui::ScrollView)},
        {"ListView", &typeid(ui::ListView), &typeid(extension::ListViewReader), nullptr},
        {"PageView", &typeid(ui::PageView), &typeid(extension::PageViewReader), nullptr},
        {"Button", &typeid(ui::Button), &typeid(extension::ButtonReader), &typeid(ui::Button)},
        {"TextButton", &typeid(ui::Button), &typeid(extension::ButtonReader), &typeid(ui::Button)},
        {"ImageView", &typeid(ui::ImageView), &typeid(extension::ImageViewReader), &typeid(ui::ImageView)},
        {"CheckBox", &typeid(ui::CheckBox), &typeid(extension::CheckBoxReader), &typeid(ui::CheckBox)},
        {"LoadingBar", &typeid(ui::LoadingBar), &typeid(extension::LoadingBarReader), &typeid(ui::LoadingBar)},
        {"Slider", &typeid(ui::Slider), &typeid(extension::SliderReader), &typeid(ui::Slider)},
        {"Label", &typeid(ui::Label), &typeid(extension::LabelReader), &typeid(ui::Label)},
        {"TextArea", &typeid(ui::Label), &typeid(extension::LabelReader), &typeid(ui::Label)},
        {"LabelAtlas", &typeid(ui::LabelAtlas), &typeid(extension::LabelAtlasReader), &typeid(ui::LabelAtlas)},
        {"LabelBMFont", &typeid(ui::LabelBMFont), &typeid(extension::LabelBMFontReader), &typeid(ui::LabelBMFont)},
        {"TextField", &typeid(ui::TextField), &typeid(extension::TextFieldReader), &typeid(ui::TextField)},
        // Neither generation knows these.
        {"Widget", nullptr, nullptr, nullptr},
        {"panel", nullptr, nullptr, nullptr},
        {"TextButton ", nullptr, nullptr, nullptr},
        {"", nullptr, nullptr, nullptr},
    };
    auto* current = new ListsRecordingReader0300();
    auto* older = new extension::WidgetPropertiesReader0250();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.name + "\"");
        // One reader object serves all the cases, so without this reset the reader noted for
        // Button would still stand when TextButton is checked and could hide a missing call.
        current->readBy = nullptr;
        ui::Widget* made = readRecord(current, c.name);
        // Fatal, because a widget made where the table has null would lead to a null c.current
        // being dereferenced below.
        ASSERT_EQ(made != nullptr, c.current != nullptr);
        if (made != nullptr) {
            // Exact run-time classes are compared. A dynamic_cast would also accept a ScrollView
            // where a plain Layout is expected, since it derives from Layout.
            EXPECT_EQ(typeid(*made), *c.current);
            ASSERT_NE(current->readBy, nullptr);
            EXPECT_EQ(*current->readBy, *c.currentReader);
        }
        made = readRecord(older, c.name);
        ASSERT_EQ(made != nullptr, c.older != nullptr);
        if (made != nullptr) {
            EXPECT_EQ(typeid(*made), *c.older);
        }
    }
    current->release();
    older->release();
}

// A widget made by the row itself is the yardstick: the 0.25 reader must make the same class from
// each of the row's older names. A name added to a row is tried without a change here, except to
// the expected count.
TEST_F(StudioTypeListsTest, EachOlderNameOfARowIsReadAsItsClass) {
    // A row naming an older name the 0.25 generation has no setter for would
    // make nothing of it.
    auto* older = new extension::WidgetPropertiesReader0250();
    // Counts the names actually read, so that the test can't pass on empty lists. The 14 agrees
    // with the cases above whose older class is not null.
    int names = 0;
    for (const ui::WidgetClass& row : ui::widgetClasses()) {
        ui::Widget* own = row.make();
        ASSERT_NE(own, nullptr) << row.name();
        for (std::string_view name : row.olderNames) {
            // An empty entry is no name: the reader makes no widget of it, and the assertion below
            // would fail.
            if (name.empty()) {
                continue;
            }
            ++names;
            ui::Widget* made = readRecord(older, std::string(name));
            ASSERT_NE(made, nullptr) << name;
            EXPECT_EQ(typeid(*made), typeid(*own)) << name;
        }
    }
    // The names the 0.25 format had.
    EXPECT_EQ(names, 14);
    older->release();
}

// Each kind of name has its own map, because a name may rightly recur between kinds, as Panel is
// known to both generations. A row's name and its aliases share one map.
TEST_F(StudioTypeListsTest, NoNameOfOneRowShadowsAnother) {
    // name -> the row it first came from; a second row giving the same name
    // would never be reached through it.
    auto unique = [](std::map<std::string, std::string>& seen, std::string_view name, const std::string& row) {
        // Two rows with an empty entry would otherwise clash over the empty string.
        if (name.empty()) {
            return;
        }
        // emplace leaves an entry that is already there untouched and returns it with fresh false,
        // so the message can name both rows. If Button and Slider both gave TextButton, it would
        // read: "TextButton" of Slider is already Button's.
        auto [at, fresh] = seen.emplace(std::string(name), row);
        EXPECT_TRUE(fresh) << "\"" << name << "\" of " << row << " is already " << at->second << "'s";
    };
    std::map<std::string, std::string> widgetNames, olderNames, readerNames, componentNames;
    for (const ui::WidgetClass& row : ui::widgetClasses()) {
        unique(widgetNames, row.name(), row.name());
        for (std::string_view alias : row.aliases) {
            unique(widgetNames, alias, row.name());
        }
        for (std::string_view name : row.olderNames) {
            unique(olderNames, name, row.name());
        }
    }
    for (const extension::ReaderClass& row : extension::readerClasses()) {
        unique(readerNames, row.name(), row.name());
    }
    for (const extension::ComponentClass& row : extension::componentClasses()) {
        unique(componentNames, row.name(), row.name());
        for (std::string_view alias : row.aliases) {
            unique(componentNames, alias, row.name());
        }
    }
    // Empty tables would pass the loops above without one comparison, so each map must have gained
    // a name.
    EXPECT_FALSE(widgetNames.empty() || olderNames.empty() || readerNames.empty() || componentNames.empty());
}

} // namespace
} // namespace engine::test
