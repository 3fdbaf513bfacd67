// BootFailurePanel: what the update scene shows over itself when the game's
// boot script failed (it threw or did not compile): the file, the line and
// the message of the error, drawn as the platform alert is (AlertPanel), so
// the player sees why the loading screen goes no further.
//
// It has no button: the alert's button closes it, and nothing here could
// come after that but the same loading screen with no word, since the same
// script would fail the same way again; the window's close (or the
// studio's frame limit) ends the run, whose exit code says the boot failed.
// It takes no touch either: it asks nothing.
//
// Unlike the alert it shows in a headless run too: nothing waits on it, and
// the screenshot of a studio's smoke test then shows what a player would.
// It lays itself out anew when the visible area changes, and hides once a
// transition away from its scene begins; a scene that replaces the update
// scene takes it with it.
#pragma once

#include "base_nodes/CCNode.h"
#include "misc_nodes/AlertPanel.h"

#include <string>

class BootFailurePanel : public engine::CCNode {
public:
    // Where the boot failed: the file as the player is told it, its line (0
    // when the report has none) and the script engine's message.
    struct Failure {
        std::string file;
        unsigned line = 0;
        std::string message;
    };

    // Autoreleased.
    static BootFailurePanel* create(const Failure& failure);
    // "main.js, line 3" ("main.js" without a line).
    static std::string place(const Failure& failure);

    static const char* title() { return "The game's script failed at boot"; }
    // The panel's message: the place, then the engine's message.
    const std::string& message() const { return m_message; }
    // Where the parts lie once drawn (zero before).
    const engine::AlertPanel::Layout& layout() const { return m_layout; }

    void visit() override;
    void onExitTransitionDidStart() override;

private:
    explicit BootFailurePanel(const Failure& failure);

    std::string m_message;
    engine::AlertPanel::Layout m_layout;
    engine::CCNode* m_pPanel = nullptr; // a child
    engine::CCSize m_builtFor;
};
