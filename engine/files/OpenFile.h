#pragma once
#include <memory>

#include "engine/core/utf8string.h"

namespace QV {
class ArchiveFile;
class ArchiveManager;

// The program-wide way to open a data file by name. With an archive manager installed, the first
// mounted archive that holds the path answers; without one (before the application exists, and
// in tests that install none) the path is read straight from the disk, relative to the current
// folder, as a file of no archive. Empty when there is no such file; folders are not files.
// Main thread only.
std::shared_ptr<ArchiveFile> openFile(const utf8string& path);

// Which archive manager openFile asks. The application installs its accessor at start-up; tests
// install their own. Empty, or returning null, means there is none. Returns the accessor it
// replaces.
using ArchiveManagerAccessor = ArchiveManager* (*)();
ArchiveManagerAccessor setArchiveManagerAccessor(ArchiveManagerAccessor accessor);
ArchiveManager* getArchiveManager();

}  // namespace QV
