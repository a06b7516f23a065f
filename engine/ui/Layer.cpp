#include "engine/ui/Layer.h"

namespace QV {

Layer::Layer() { setLuaClass("Layer"); }

}  // namespace QV
