// ActionObject: one named animation of a studio UI file, the time lines of
// the widgets it moves. play() starts every time line and a per-frame check
// on the director's scheduler; when every line is done the finish callback
// runs once and the check ends, or, in loop mode, the callback runs and the
// animation plays again. The callback is retained while it is stored.
#pragma once

#include "Studio/Json/RapidJson.h"
#include "cocoa/CCObject.h"

#include <string>
#include <vector>

namespace engine {
class CCArray;
class CCCallFunc;
class CCScheduler;
} // namespace engine

namespace engine::extension {

class ActionNode;

class ActionObject : public CCObject {
public:
    ActionObject();
    ~ActionObject() override;

    void setName(const char* name) { m_name = name ? name : ""; }
    const char* getName() const { return m_name.c_str(); }
    void setLoop(bool loop) { m_loop = loop; }
    bool getLoop() const { return m_loop; }
    // Stores the time per frame and hands it to every time line.
    void setUnitTime(float fTime);
    float getUnitTime() const { return m_fUnitTime; }
    void setCurrentTime(float fTime) { m_CurrentTime = fTime; }
    float getCurrentTime() const { return m_CurrentTime; }
    float getTotalTime() const { return m_fTotalTime; }
    // True from play() until stop() or the end of a non-looping play.
    bool isPlaying() const { return m_bPlaying; }

    // Name, loop, unit time and time lines from one "actionlist" element;
    // root is the UI file's root widget.
    void initWithDictionary(const rapidjson::Value& dic, CCObject* root);
    // Appended and given the unit time; null ignored.
    void addActionNode(ActionNode* node);
    void removeActionNode(ActionNode* node);
    // The action tags of the time lines that found no widget, in order.
    std::vector<int> tagsWithoutWidget() const;

    // Starts from time 0; the stored callback is kept.
    void play();
    // As play(), then func becomes the finish callback (retained; null
    // clears it).
    void play(CCCallFunc* func);
    // Sets the pause flag only: the time lines and the check keep running.
    void pause();
    void stop();
    // Sets every widget to its state at fTime.
    void updateToFrameByTime(float fTime);
    // The per-frame check.
    void simulationActionUpdate(float dt);

private:
    void setCallback(CCCallFunc* func);

    CCArray* m_ActionNodeList = nullptr;
    std::string m_name;
    bool m_loop = false;
    bool m_bPause = false;
    bool m_bPlaying = false;
    float m_fUnitTime = 0.1f;
    float m_CurrentTime = 0;
    CCScheduler* m_pScheduler = nullptr;
    CCCallFunc* m_CallBack = nullptr;
    float m_fTotalTime = 0;
};

} // namespace engine::extension
