#pragma once
#include <string>

namespace platform::sys {

// A shared library loaded while the program runs, for work that only some runs do: linked into
// the program, it would be loaded (with everything it needs) at every start. Once loaded it stays
// for the rest of the process, since what was made from it may live on any thread. Any thread.
class SharedLibrary {
public:
    // Loads the library by its file name ("libcurl.so.4"); false, with the loader's reason (which
    // names the file) in error, when it cannot be found or loaded.
    bool open(const std::string& fileName, std::string& error);

    // Looks up an entry point into entry; false, with error naming it, when the library lacks it
    // (or none is open).
    template <class Function>
    bool find(Function& entry, const char* name, std::string& error) const {
        entry = reinterpret_cast<Function>(address(name, error));
        return entry != nullptr;
    }

private:
    void* address(const char* name, std::string& error) const;

    void* handle = nullptr;
    std::string fileName;
};

}  // namespace platform::sys
