// The scene reader: turns a studio scene file (JSON) into a tree of plain
// nodes whose content comes from components, and hands the file's trigger
// definitions to the trigger manager. One reader exists; purge deletes it
// and ends the shared audio engine.
//
// The root of the last scene read is kept for getNodeByTag without being
// retained: it is forgotten when the node goes, so the reader never hands out
// a freed node. A failed read returns null and leaves the kept root alone.
#pragma once

#include "Studio/Json/RapidJson.h"

namespace engine {
class CCNode;
}

namespace engine::extension {

class SceneReader {
public:
    // Game objects nested deeper than this are not made.
    static constexpr int kMaxDepth = 128;

    virtual ~SceneReader();

    static SceneReader* sharedSceneReader();
    static const char* sceneReaderVersion();
    // Ends the trigger manager and the audio engine, then deletes the reader;
    // the next sharedSceneReader() makes a new one.
    static void purge();

    // The root of the file's tree (autoreleased), or null when the file
    // cannot be read or parsed or its root is no "CCNode".
    CCNode* createNodeWithSceneFile(const char* fileName);
    // The kept root when its tag matches, else the first descendant with the
    // tag in pre-order; null without a root or a match.
    CCNode* getNodeByTag(int tag);

    // Called when the kept root leaves (its watch goes).
    void forgetRoot(CCNode* root);

private:
    SceneReader();

    CCNode* createObject(const rapidjson::Value& json, CCNode* parent, int depth);
    bool readJson(const char* fileName, rapidjson::Document& document);
    void keepRoot(CCNode* root);

    CCNode* m_pNode = nullptr;
};

} // namespace engine::extension
