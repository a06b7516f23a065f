// Libraries loaded by name at run time; see SharedLibrary.h.
#include "platform/system/SharedLibrary.h"

#include <dlfcn.h>

namespace platform::sys {

namespace {
// dlerror's text is the process's last one: read at once.
std::string loaderError() {
    const char* text = dlerror();
    return text ? text : "unknown reason";
}
}  // namespace

bool SharedLibrary::open(const std::string& name, std::string& error) {
    // Local: the names it brings must not stand in for another library's.
    handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    fileName = name;
    // The loader's words name the file: "libx.so.1: cannot open shared object file: ...".
    if (!handle) error = loaderError();
    return handle != nullptr;
}

void* SharedLibrary::address(const char* name, std::string& error) const {
    if (!handle) {
        error = "no library is open";
        return nullptr;
    }
    dlerror();
    void* entry = dlsym(handle, name);
    if (!entry) error = fileName + " lacks " + name;
    return entry;
}

}  // namespace platform::sys
