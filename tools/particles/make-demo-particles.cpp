// Writes the demo particle files into the folder given as the only argument (data/particles/ at
// build time). Each file is written beside its target and renamed into place, so a reader never
// sees half a file.
#include <filesystem>

#include "tools/DemoFiles.h"
#include "tools/particles/DemoParticles.h"

int main(int argc, char** argv) {
    const std::filesystem::path folder = demo_files::outputFolder(argc, argv);
    if (folder.empty()) return 2;
    for (const auto& demo : particle_demo::demos()) {
        const std::vector<uint8_t> bytes = particle_fixture::writeFile(demo.file);
        if (!demo_files::writeInPlace(argv[0], folder / (demo.name + ".pyro"), bytes.data(), bytes.size())) return 1;
    }
    return 0;
}
