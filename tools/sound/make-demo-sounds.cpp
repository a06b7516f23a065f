// Writes the demo sounds into the folder given as the only argument (data/sounds/ at build time).
// Each file is written beside its target and renamed into place, so a reader never sees half a file.
#include <filesystem>

#include "tools/DemoFiles.h"
#include "tools/sound/DemoSounds.h"

int main(int argc, char** argv) {
    const std::filesystem::path folder = demo_files::outputFolder(argc, argv);
    if (folder.empty()) return 2;
    for (const auto& demo : sound_demo::demos()) {
        if (!demo_files::writeInPlace(argv[0], folder / demo.name, demo.bytes.data(), demo.bytes.size())) {
            return 1;
        }
    }
    return 0;
}
