// VDialog: the update scene's confirm dialog (a background, the message and
// one button) and its receiver interface; and the layout both update dialogs
// share. The dialog reports its button to the receiver and leaves its own
// removal to it. The title is accepted but not shown. A dialog can always
// be answered: when the bundle lacks its background or its button picture,
// a plain drawn panel or button stands in, with one log line naming the
// picture and where it was looked for.
#pragma once

#include "base_nodes/CCNode.h"
#include "menu_nodes/CCMenuItem.h"

#include <string>

class VDialogDelegateProtocol {
public:
    virtual void onSure() = 0;
    // Never called by the dialog.
    virtual void onCancel() {}

protected:
    ~VDialogDelegateProtocol() = default;
};

namespace update_ui {
// Builds a dialog's content under dialog: the background centred on its
// origin, the message hanging from (261, 200) of the background and wrapping
// at 412 points, and a one-image button at (261, 50) calling handler on the
// dialog. Without the background a plain panel 522 points wide is centred
// there; without the button picture a plain button showing caption.
void buildDialog(engine::CCNode* dialog, const char* message, float fontSize, const char* buttonImage,
                 const char* caption, engine::SEL_MenuHandler handler);
} // namespace update_ui

class VDialog : public engine::CCNode {
    // Made only with its content: the bare node init stays out of reach.
    using engine::CCNode::init;

public:
    static VDialog* create(const char* title, const char* message, float fontSize);
    bool init(const char* title, const char* message, float fontSize);
    void setDelegate(VDialogDelegateProtocol* delegate) { m_pDelegate = delegate; }
    // The button: logs "sure callback", then tells the receiver when set.
    void sureCallback(engine::CCObject* sender);

private:
    VDialogDelegateProtocol* m_pDelegate = nullptr;
};
