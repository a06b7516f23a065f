#pragma once
#include <cstdio>

#include "engine/core/utf8string.h"

namespace QV {

// Free helpers for files and folders; paths are UTF-8 with "/" as the separator.
// Stateless and safe from any thread.

// Opens a file with a C stdio mode ("rb", "r+b", ...). Null when it cannot be opened or when
// mode is null; the caller closes the handle with fclose.
FILE* openCFile(const utf8string& path, const char* mode);

// Kept for callers that ask for open access on files they write. It never widens permissions:
// files and folders keep the bits they were created with, so it does nothing and returns true.
bool grantEveryoneFullAccess(const utf8string& path);

}  // namespace QV
