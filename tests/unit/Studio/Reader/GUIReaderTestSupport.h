// Shared pieces of the UI reader tests: a bundle the UI files are written
// into (the hand-written fixtures are copied from tests/fixtures/Studio/ui),
// reads that capture what the reader prints, a fresh shared reader per test,
// and a dump of a widget tree, one line per widget, of what the readers set.
#pragma once

#include "Studio/Action/CCActionManager.h"
#include "Studio/GUI/Button.h"
#include "Studio/GUI/CheckBox.h"
#include "Studio/GUI/Label.h"
#include "Studio/GUI/ListView.h"
#include "Studio/GUI/LoadingBar.h"
#include "Studio/GUI/PageView.h"
#include "Studio/GUI/Slider.h"
#include "Studio/GUI/TextField.h"
#include "Studio/Reader/GUIReader.h"
#include "support/Numbers.h"
#include "unit/Studio/StudioRegistration.h"
#include "unit/sprite_nodes/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace engine::test {

// Turns JSON UI text into a widget tree, and the tree back into plain text that a test can compare
// as one string. A test hands its JSON to readUiText, which writes it into the bundle and passes
// the name to readUi. The root that comes back goes to dumpWidgetTree, which walks the children
// and asks dumpClassFields for the part that depends on the class. The shared reader is purged
// before and after each test, and printed holds the output of the latest read alone.
inline std::string uiFixturesDir() { return std::string(VELMO_TEST_FIXTURES) + "/Studio/ui/"; }

// Reads in binary mode, so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string rather than an error.
inline std::string readUiFixture(const std::string& name) {
    std::ifstream in(uiFixturesDir() + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// %g keeps six significant digits and drops trailing zeros: 12.50 gives "12.5", 480 gives "480"
// and 1234567 gives "1.23457e+06". Negative zero keeps its sign and prints "-0".
inline std::string dumpNumber(float value) {
    // snprintf takes its decimal mark from the locale in force. A comma there would run into the
    // commas dumpPoint puts between numbers, so the scope lasts until the text is formatted.
    CLocaleScope cLocale;
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

inline std::string dumpPoint(float x, float y) { return "(" + dumpNumber(x) + "," + dumpNumber(y) + ")"; }

// std::to_string promotes the byte channels to int, so they print as numbers such as "255,0,128"
// and not as characters.
inline std::string dumpColour(const ccColor3B& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// What the class adds to its line; the widget tests' classes join here as
// they land.
inline std::string dumpClassFields(ui::Widget* widget) {
    std::string out;
    // These are separate ifs and not an else chain: dynamic_cast also matches derived classes, so
    // a widget gets the part of each listed class it derives from, in this order. The widget must
    // not be null, as its layout parameters are read below; dumpWidgetTree checks that first.
    if (auto* button = dynamic_cast<ui::Button*>(widget)) {
        out += " normal=" + button->getNormalFileName() + "/" + std::to_string(button->getNormalTextureType()) +
               " title=\"" + button->getTitleText() + "\"@" + dumpColour(button->getTitleColor());
    }
    if (auto* box = dynamic_cast<ui::CheckBox*>(widget)) {
        // Which of the five images are loaded: background, selected
        // background, cross, disabled background, disabled cross.
        out += " images=";
        for (CCSprite* image :
             {box->getBackGroundRenderer(), box->getBackGroundSelectedRenderer(), box->getFrontCrossRenderer(),
              box->getBackGroundDisabledRenderer(), box->getFrontCrossDisabledRenderer()}) {
            // An image counts as loaded when its renderer has a width. With just the background
            // and the cross loaded the digits are "10100".
            out += image->getContentSize().width > 0 ? "1" : "0";
        }
        out += box->getSelectedState() ? " selected" : "";
    }
    if (auto* bar = dynamic_cast<ui::LoadingBar*>(widget)) {
        // The % is plain text here: the string is joined, not used as a format.
        out += " bar=" + std::to_string(bar->getPercent()) + "%dir" + std::to_string(bar->getDirection()) + "/" +
               dumpNumber(bar->getTotalLength());
    }
    if (auto* slider = dynamic_cast<ui::Slider*>(widget)) {
        out += " slider=" + std::to_string(slider->getPercent()) + "%/" + dumpNumber(slider->getBarLength());
    }
    if (auto* field = dynamic_cast<ui::TextField*>(widget)) {
        out += std::string(" field=\"") + field->getStringValue() + "\" hint=\"" + field->getPlaceHolder() + "\"@" +
               std::to_string(field->getFontSize());
        // The length is shown only while the limit is on, so a value stored with the limit off
        // leaves no trace in the dump.
        if (field->isMaxLengthEnabled()) {
            out += " max=" + std::to_string(field->getMaxLength());
        }
        if (field->isPasswordEnabled()) {
            out += std::string(" password=") + field->getPasswordStyleText();
        }
    }
    if (auto* label = dynamic_cast<ui::Label*>(widget)) {
        out += std::string(" text=\"") + label->getStringValue() + "\"@" + std::to_string(label->getFontSize());
    }
    if (auto* layout = dynamic_cast<ui::Layout*>(widget)) {
        if (layout->isClippingEnabled()) {
            out += " clip";
        }
        switch (layout->getBackGroundColorType()) {
        case ui::LAYOUT_COLOR_SOLID:
            out += " solid=" + dumpColour(layout->getBackGroundColor()) + "/" +
                   std::to_string(layout->getBackGroundColorOpacity());
            break;
        // Black to white at opacity 128 along (0,-1) prints "
        // gradient=0,0,0-255,255,255/128@(0,-1)".
        case ui::LAYOUT_COLOR_GRADIENT:
            out += " gradient=" + dumpColour(layout->getBackGroundStartColor()) + "-" +
                   dumpColour(layout->getBackGroundEndColor()) + "/" +
                   std::to_string(layout->getBackGroundColorOpacity()) + "@" +
                   dumpPoint(layout->getBackGroundColorVector().x, layout->getBackGroundColorVector().y);
            break;
        default: break;
        }
        const CCSize& image = layout->getBackGroundImageTextureSize();
        // The size is printed only when there is a renderer, so a layout without a background
        // image adds nothing. A scale-9 image of 32 by 16 gives " image9=(32,16)".
        if (layout->getBackGroundImageRenderer() != nullptr) {
            out += std::string(" image") + (layout->isBackGroundImageScale9Enabled() ? "9" : "") + "=" +
                   dumpPoint(image.width, image.height);
        }
        if (layout->getLayoutType() != ui::LAYOUT_ABSOLUTE) {
            out += " layout=" + std::to_string(layout->getLayoutType());
        }
    }
    if (auto* scroll = dynamic_cast<ui::ScrollView*>(widget)) {
        const CCSize& inner = scroll->getInnerContainerSize();
        out += " inner=" + dumpPoint(inner.width, inner.height) + " dir=" + std::to_string(scroll->getDirection()) +
               (scroll->isBounceEnabled() ? " bounce" : "");
    }
    if (auto* list = dynamic_cast<ui::ListView*>(widget)) {
        out += " items=" + std::to_string(list->getItems()->count()) + " margin=" + dumpNumber(list->getItemsMargin());
    }
    if (auto* pages = dynamic_cast<ui::PageView*>(widget)) {
        out += " pages=" + std::to_string(pages->getPages()->count());
    }
    // The cast gives null both for a missing parameter and for one of another class. Linear and
    // relative are asked for separately, so a widget holding both shows both. Gravity 1 with
    // margins of 5 at left and right prints " linear=1[5,0,5,0]".
    if (auto* linear =
            dynamic_cast<ui::LinearLayoutParameter*>(widget->getLayoutParameter(ui::LAYOUT_PARAMETER_LINEAR))) {
        const ui::Margin& m = linear->getMargin();
        out += " linear=" + std::to_string(linear->getGravity()) + "[" + dumpNumber(m.left) + "," + dumpNumber(m.top) +
               "," + dumpNumber(m.right) + "," + dumpNumber(m.bottom) + "]";
    }
    if (auto* relative =
            dynamic_cast<ui::RelativeLayoutParameter*>(widget->getLayoutParameter(ui::LAYOUT_PARAMETER_RELATIVE))) {
        // The widget's own relative name stands before the ">", the name it is placed against
        // after it: align 3, "a" against "b" without margins gives " relative=3:a>b[0,0,0,0]".
        const ui::Margin& m = relative->getMargin();
        out += " relative=" + std::to_string(relative->getAlign()) + ":" + relative->getRelativeName() + ">" +
               relative->getRelativeToWidgetName() + "[" + dumpNumber(m.left) + "," + dumpNumber(m.top) + "," +
               dumpNumber(m.right) + "," + dumpNumber(m.bottom) + "]";
    }
    return out;
}

// One line per widget, children indented by two spaces below their parent:
// class "name" #tag a:actiontag at (x,y) size (w,h) anchor (x,y) z, colour,
// opacity and what is not the default (hidden, touch, scale, rotation,
// flips), then the class's own fields.
inline std::string dumpWidgetTree(ui::Widget* widget, int depth = 0) {
    // Lets a test dump the result of a failed read without checking it first. Only the outermost
    // call can meet null, since children are passed on after a successful cast.
    if (widget == nullptr) {
        return "(null)\n";
    }
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    const CCSize& size = widget->getSize();
    line += std::string(widget->getDescription()) + " \"" + widget->getName() + "\" #" +
            std::to_string(widget->getTag()) + " a" + std::to_string(widget->getActionTag()) + " at " +
            dumpPoint(widget->getPosition().x, widget->getPosition().y) + " size " +
            dumpPoint(size.width, size.height) + " anchor " +
            dumpPoint(widget->getAnchorPoint().x, widget->getAnchorPoint().y) + " z" +
            std::to_string(widget->getZOrder()) + " rgb=" + dumpColour(widget->getColor()) + "/" +
            std::to_string(widget->getOpacity());
    if (!widget->isVisible()) {
        line += " hidden";
    }
    if (widget->isTouchEnabled()) {
        line += " touch";
    }
    // One axis off 1 prints both, so x 2 and y 1 give " scale=(2,1)". The comparison is exact but
    // the text is rounded, so a scale a hair away from 1 shows as " scale=(1,1)".
    if (widget->getScaleX() != 1.0f || widget->getScaleY() != 1.0f) {
        line += " scale=" + dumpPoint(widget->getScaleX(), widget->getScaleY());
    }
    if (widget->getRotation() != 0.0f) {
        line += " rot=" + dumpNumber(widget->getRotation());
    }
    if (widget->isFlipX() || widget->isFlipY()) {
        line += std::string(" flip=") + (widget->isFlipX() ? "x" : "") + (widget->isFlipY() ? "y" : "");
    }
    // The line is closed before the children are added, so the parent's text always stands above
    // theirs.
    line += dumpClassFields(widget) + "\n";
    CCArray* children = widget->getChildren();
    // The array may be null, so that is tested before count() on each pass.
    for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
        // Children that are not widgets are left out of the dump without a mark.
        if (auto* child = dynamic_cast<ui::Widget*>(children->objectAtIndex(i))) {
            line += dumpWidgetTree(child, depth + 1);
        }
    }
    return line;
}

// Over a bundle test: a fresh shared reader, UI files written into the
// bundle, reads whose printed lines are kept.
template <typename Base> class GUIReaderTestT : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        registerStudio();
        // Drops a reader left by earlier code in the same process, so the test starts with none of
        // its state.
        extension::GUIReader::purge();
    }
    void TearDown() override {
        // Both shared objects go while the base fixture is still up, so neither carries state into
        // the next test.
        extension::GUIReader::purge();
        extension::ActionManager::purge();
        Base::TearDown();
    }
    // Reads name through the shared reader; what it printed goes to printed.
    ui::Widget* readUi(const std::string& name) {
        ::testing::internal::CaptureStdout();
        ui::Widget* rootWidget = extension::GUIReader::shareReader()->widgetFromJsonFile(name.c_str());
        // Text still in the stdio buffer belongs to this read, so it is flushed while the capture
        // is on. The assignment below replaces the text of the previous read.
        std::fflush(stdout);
        printed = ::testing::internal::GetCapturedStdout();
        return rootWidget;
    }
    // writeFile needs this-> because it comes from a base that depends on the template parameter;
    // readUi is a member of this class and does not. Calls that keep the default name share one
    // file name, so files needed side by side must be given their own.
    ui::Widget* readUiText(const std::string& text, const std::string& name = "screen.json") {
        this->writeFile(name, text);
        return readUi(name);
    }
    // A UI file of the given version whose tree is root (no version key
    // when version is null).
    static std::string uiFile(const char* version, const std::string& root) {
        std::string head = "{";
        // Null leaves the key out, whereas an empty string still writes the key with an empty
        // value.
        if (version != nullptr) {
            head += std::string("\"version\":\"") + version + "\",";
        }
        return head + "\"designWidth\":480,\"designHeight\":320,\"widgetTree\":" + root + "}";
    }

    std::string printed;
};

using GUIReaderTest = GUIReaderTestT<SpriteBundleRenderTest>;
using GUIReaderRenderTest = GUIReaderTestT<SpriteBundleRenderTest>;

} // namespace engine::test
