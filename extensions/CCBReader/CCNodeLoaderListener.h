// CCNodeLoaderListener: told of each node a builder document's record made.
#pragma once

namespace engine {
class CCNode;
}

namespace engine::extension {

class CCNodeLoader;

class CCNodeLoaderListener {
public:
    virtual ~CCNodeLoaderListener() = default;
    virtual void onNodeLoaded(CCNode* node, CCNodeLoader* nodeLoader) = 0;
};

} // namespace engine::extension
