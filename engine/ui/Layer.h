#pragma once
#include "engine/scene/Sprite.h"

namespace QV {
class LuaState;

// A plain container node: a sprite with no image and no size. Dialogs keep their components in
// one and scenes their open dialogs; scripts create them like any node. Registered as "Layer"
// (base "Sprite"). Owned through the node's reference count. Main thread only.
class Layer : public Sprite {
public:
    Layer();

    // The Lua class "Layer" (base "Sprite", registered first when missing), in LayerLua.cpp.
    static void registerLuaClass(LuaState* state);
};

}  // namespace QV
