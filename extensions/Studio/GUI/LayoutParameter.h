// Margin and the layout parameters a widget carries for the container that
// places it: the plain one, the linear one (with a gravity) and the
// relative one (an alignment, the name of the sibling it is placed against
// and its own name for siblings to refer to). Cloning copies the margin
// always and the derived fields only between parameters of one class.
#pragma once

#include "cocoa/CCObject.h"

#include <string>

namespace engine::ui {

// Left, top, right, bottom, in that order.
struct Margin {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    bool equals(const Margin& other) const {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
};

enum LayoutParameterType { LAYOUT_PARAMETER_NONE = 0, LAYOUT_PARAMETER_LINEAR = 1, LAYOUT_PARAMETER_RELATIVE = 2 };

enum LinearGravity {
    LINEAR_GRAVITY_NONE = 0,
    LINEAR_GRAVITY_LEFT = 1,
    LINEAR_GRAVITY_TOP = 2,
    LINEAR_GRAVITY_RIGHT = 3,
    LINEAR_GRAVITY_BOTTOM = 4,
    LINEAR_GRAVITY_CENTER_VERTICAL = 5,
    LINEAR_GRAVITY_CENTER_HORIZONTAL = 6
};

// 0 none; 1-9 inside the parent; 10-21 next to a sibling.
enum RelativeAlign {
    RELATIVE_ALIGN_NONE = 0,
    RELATIVE_ALIGN_PARENT_TOP_LEFT = 1,
    RELATIVE_ALIGN_PARENT_TOP_CENTER_HORIZONTAL = 2,
    RELATIVE_ALIGN_PARENT_TOP_RIGHT = 3,
    RELATIVE_ALIGN_PARENT_LEFT_CENTER_VERTICAL = 4,
    RELATIVE_CENTER_IN_PARENT = 5,
    RELATIVE_ALIGN_PARENT_RIGHT_CENTER_VERTICAL = 6,
    RELATIVE_ALIGN_PARENT_LEFT_BOTTOM = 7,
    RELATIVE_ALIGN_PARENT_BOTTOM_CENTER_HORIZONTAL = 8,
    RELATIVE_ALIGN_PARENT_RIGHT_BOTTOM = 9,
    RELATIVE_LOCATION_ABOVE_LEFTALIGN = 10,
    RELATIVE_LOCATION_ABOVE_CENTER = 11,
    RELATIVE_LOCATION_ABOVE_RIGHTALIGN = 12,
    RELATIVE_LOCATION_LEFT_OF_TOPALIGN = 13,
    RELATIVE_LOCATION_LEFT_OF_CENTER = 14,
    RELATIVE_LOCATION_LEFT_OF_BOTTOMALIGN = 15,
    RELATIVE_LOCATION_RIGHT_OF_TOPALIGN = 16,
    RELATIVE_LOCATION_RIGHT_OF_CENTER = 17,
    RELATIVE_LOCATION_RIGHT_OF_BOTTOMALIGN = 18,
    RELATIVE_LOCATION_BELOW_LEFTALIGN = 19,
    RELATIVE_LOCATION_BELOW_CENTER = 20,
    RELATIVE_LOCATION_BELOW_RIGHTALIGN = 21
};

class LayoutParameter : public CCObject {
public:
    LayoutParameter() = default;
    static LayoutParameter* create();

    void setMargin(const Margin& margin) { m_margin = margin; }
    const Margin& getMargin() const { return m_margin; }
    LayoutParameterType getLayoutType() const { return m_eLayoutParameterType; }

    // A new parameter of this one's class with this one's properties.
    LayoutParameter* clone();
    virtual LayoutParameter* createCloneInstance();
    virtual void copyProperties(LayoutParameter* model);

protected:
    Margin m_margin;
    LayoutParameterType m_eLayoutParameterType = LAYOUT_PARAMETER_NONE;
};

class LinearLayoutParameter : public LayoutParameter {
public:
    LinearLayoutParameter() { m_eLayoutParameterType = LAYOUT_PARAMETER_LINEAR; }
    static LinearLayoutParameter* create();

    void setGravity(LinearGravity gravity) { m_eLinearGravity = gravity; }
    LinearGravity getGravity() const { return m_eLinearGravity; }

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

private:
    LinearGravity m_eLinearGravity = LINEAR_GRAVITY_NONE;
};

class RelativeLayoutParameter : public LayoutParameter {
public:
    RelativeLayoutParameter() { m_eLayoutParameterType = LAYOUT_PARAMETER_RELATIVE; }
    static RelativeLayoutParameter* create();

    void setAlign(RelativeAlign align) { m_eRelativeAlign = align; }
    RelativeAlign getAlign() const { return m_eRelativeAlign; }
    void setRelativeToWidgetName(const char* name) { m_strRelativeWidgetName = name ? name : ""; }
    const char* getRelativeToWidgetName() const { return m_strRelativeWidgetName.c_str(); }
    void setRelativeName(const char* name) { m_strRelativeLayoutName = name ? name : ""; }
    const char* getRelativeName() const { return m_strRelativeLayoutName.c_str(); }

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

    // Set while a relative layout pass runs.
    bool m_bPut = false;

private:
    RelativeAlign m_eRelativeAlign = RELATIVE_ALIGN_NONE;
    std::string m_strRelativeWidgetName;
    std::string m_strRelativeLayoutName;
};

} // namespace engine::ui

// The script bindings name the enumerations as engine's.
namespace engine {
using ui::LayoutParameterType;
using ui::LinearGravity;
using ui::RelativeAlign;
} // namespace engine
