// The layout parameters: creation and cloning.
#include "Studio/GUI/LayoutParameter.h"

namespace engine::ui {

namespace {
// The pool takes over the reference that new creates, so a caller that keeps the parameter must
// retain it.
template <typename T> T* newAutoreleased() {
    auto* parameter = new T();
    parameter->autorelease();
    return parameter;
}
} // namespace

LayoutParameter* LayoutParameter::create() { return newAutoreleased<LayoutParameter>(); }

LayoutParameter* LayoutParameter::clone() {
    // Both steps are virtual, so a new subclass with its own fields must override both, or its
    // clone loses its class or those fields.
    LayoutParameter* copy = createCloneInstance();
    copy->copyProperties(this);
    return copy;
}

LayoutParameter* LayoutParameter::createCloneInstance() { return create(); }

void LayoutParameter::copyProperties(LayoutParameter* model) {
    if (model) {
        m_margin = model->m_margin;
    }
}

LinearLayoutParameter* LinearLayoutParameter::create() { return newAutoreleased<LinearLayoutParameter>(); }

LayoutParameter* LinearLayoutParameter::createCloneInstance() { return create(); }

void LinearLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    // A null model or one of another class fails the cast, so the gravity here stays as it was,
    // though a non-null model has already given its margin.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model)) {
        setGravity(linear->getGravity());
    }
}

RelativeLayoutParameter* RelativeLayoutParameter::create() { return newAutoreleased<RelativeLayoutParameter>(); }

LayoutParameter* RelativeLayoutParameter::createCloneInstance() { return create(); }

void RelativeLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        setAlign(relative->getAlign());
        // The clone takes the same own name as its model, while m_bPut is not copied and starts
        // false.
        setRelativeName(relative->getRelativeName());
        setRelativeToWidgetName(relative->getRelativeToWidgetName());
    }
}

} // namespace engine::ui
