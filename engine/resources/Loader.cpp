// The loader base; see Loader.h.
#include "engine/resources/Loader.h"

namespace QV {

Loader::~Loader() = default;

}  // namespace QV
