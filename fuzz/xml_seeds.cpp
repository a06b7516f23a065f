// Writes the XML fuzz target's starting corpus into the folder given as the only argument: the
// property tree tests' documents, each under eight lengths so the target's flag bits vary.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/engine/files/PropertyTreeFixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        for (const QV::test::XmlFixture& fixture : QV::test::kXmlFixtures) {
            // The target takes its flags from the low three bits of the length: trailing spaces
            // give every combination.
            for (int spaces = 0; spaces < 8; ++spaces) {
                const std::string variant = fixture.xml + std::string(static_cast<size_t>(spaces), ' ');
                const std::string name = std::string(fixture.name) + "." + std::to_string(variant.size() % 8);
                std::ofstream out(dir / name, std::ios::binary);
                out << variant;
                if (!out) {
                    std::fprintf(stderr, "xml_seeds: cannot write %s\n", (dir / name).string().c_str());
                    return 1;
                }
            }
        }
        // A UTF-8 document ending in a cut sequence once led the parser past the end of its text.
        std::ofstream(dir / "cut_utf8.xml", std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><page file=\"p0.png\"/></root>\n\xe0\xdf\xdf\xd6";
    } catch (const std::exception& e) {
        std::fprintf(stderr, "xml_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
