// VCheckNetworkDialog: the update scene's network dialog, which offers to
// check again after network failures; the confirm dialog's design with the
// retry button and its own receiver interface.
#pragma once

#include "VDialog.h"

class VCheckNetworkDialogDelegateProtocol {
public:
    virtual void onRetryCheckNetwork() = 0;

protected:
    ~VCheckNetworkDialogDelegateProtocol() = default;
};

class VCheckNetworkDialog : public engine::CCNode {
    // Made only with its content: the bare node init stays out of reach.
    using engine::CCNode::init;

public:
    static VCheckNetworkDialog* create(const char* title, const char* message, float fontSize);
    bool init(const char* title, const char* message, float fontSize);
    void setDelegate(VCheckNetworkDialogDelegateProtocol* delegate) { m_pDelegate = delegate; }
    // The button: logs "sure callback", then tells the receiver when set.
    void sureCallback(engine::CCObject* sender);

private:
    VCheckNetworkDialogDelegateProtocol* m_pDelegate = nullptr;
};
