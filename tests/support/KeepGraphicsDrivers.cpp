// Linked into every test program. Under AddressSanitizer the graphics and desktop libraries that
// SDL loads at run time are kept mapped until exit: unloaded, their still-held allocations would
// be reported as leaks from an unknown module, hiding the reports that matter.
#include <dlfcn.h>

extern "C" const char* __lsan_default_suppressions() {
    // Starting SDL's video makes libdbus cache a buffer for the rest of the process; SDL releases
    // it only on a full shutdown with a hint we do not set. Not ours to free.
    return "leak:libdbus-1.so\n";
}

#if defined(__SANITIZE_ADDRESS__)
namespace {

struct KeepGraphicsDrivers {
    KeepGraphicsDrivers() {
        const char* const libraries[] = {
            "libGLX_mesa.so.0",
            "libEGL_mesa.so.0",
            "libglapi.so.0",
            "libgbm.so.1",
            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
            "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so",
        };
        // A library that is missing is simply not kept.
        for (const char* library : libraries) dlopen(library, RTLD_NOW | RTLD_NODELETE);
    }
};

const KeepGraphicsDrivers keepGraphicsDrivers;

}  // namespace
#endif
