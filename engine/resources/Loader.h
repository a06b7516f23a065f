#pragma once

namespace QV {

// Something that reads one source file and prepares its content for a resource. Resources of the
// same file share one loader through the resource manager, which asks isSameSource. Owned through
// shared pointers. Main thread only.
class Loader {
public:
    Loader() = default;
    virtual ~Loader();
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    // Opens the source and prepares its reader; true at once when already open.
    virtual bool open() = 0;
    // Reads the content (opening first when needed); true at once when already read.
    virtual bool decode() = 0;
    // Back to the starting state: nothing open, nothing read. Never fails.
    virtual void reset() = 0;
    // The other loader reads the same source, so one of them can serve both.
    virtual bool isSameSource(const Loader& other) const = 0;
    // No caller; true.
    virtual bool reserved5() { return true; }
};

}  // namespace QV
