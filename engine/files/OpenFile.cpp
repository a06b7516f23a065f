#include "engine/files/OpenFile.h"

#include <string>

#include "engine/files/ArchiveFile.h"
#include "engine/files/ArchiveManager.h"
#include "engine/files/FileSystem.h"

namespace QV {
namespace {
ArchiveManagerAccessor managerAccessor = nullptr;
}  // namespace

ArchiveManagerAccessor setArchiveManagerAccessor(ArchiveManagerAccessor accessor) {
    ArchiveManagerAccessor previous = managerAccessor;
    managerAccessor = accessor;
    return previous;
}

ArchiveManager* getArchiveManager() { return managerAccessor ? managerAccessor() : nullptr; }

std::shared_ptr<ArchiveFile> openFile(const utf8string& path) {
    if (ArchiveManager* manager = getArchiveManager()) return manager->open(path);
    // A NUL byte would cut the name short and open a different file; a folder opens for reading
    // here but yields no bytes.
    if (path.str().find('\0') != std::string::npos || !isFile(path)) return nullptr;
    FILE* file = openCFile(path, "rb");
    if (!file) return nullptr;
    return ArchiveFile::fromDisk(path, file);
}

}  // namespace QV
