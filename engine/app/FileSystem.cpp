#include "engine/app/FileSystem.h"

namespace QV {

FILE* openCFile(const utf8string& path, const char* mode) {
    if (!mode) return nullptr;
    // POSIX takes the UTF-8 bytes as they are.
    return std::fopen(path.c_str(), mode);
}

bool grantEveryoneFullAccess(const utf8string& /*path*/) {
    // Saved data is private to the user who owns it; opening it to everyone would let any
    // local account rewrite profiles and settings.
    return true;
}

}  // namespace QV
