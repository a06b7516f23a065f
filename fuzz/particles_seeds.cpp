// Writes the particle fuzz target's starting corpus into the folder given as the only argument:
// the fixture writer's files (every record kind, deep nesting, pictures of each format, meshes),
// the demo files, and the files the fuzzer found, as found and with their per-birth counts at the
// particle cap (the largest the reader takes).
#include <filesystem>
#include <string>

#include "fuzz/SeedFiles.h"
#include "platform/particles/Simulation.h"
#include "tests/platform/particles/Fixtures.h"
#include "tests/platform/particles/FuzzFindings.h"
#include "tools/particles/DemoParticles.h"

namespace {

namespace fx = particle_fixture;

void put(const std::filesystem::path& folder, const std::string& name, const fx::File& f) {
    seed_files::writeSeed(folder, name, fx::writeFile(f));
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder = seed_files::seedFolder(argc, argv);
    if (folder.empty()) return 2;
    put(folder, "empty", fx::File{});
    put(folder, "rich", fx::richFile());
    put(folder, "nested4", fx::nestedFile(4));
    put(folder, "nested16", fx::nestedFile(16));

    fx::File pictures;
    const fx::Picture spot = fx::spot(6, 0x40C0FF);
    fx::Shape shape;
    shape.frames = {{fx::encodePng(spot), 6, 6}, {fx::encodeJpeg(spot), 6, 6},
                    {fx::encodeTga(spot, {32, true, false}), 6, 6}, {fx::encodeTga(spot, {24, false, true}), 6, 6},
                    {fx::encodeTga(spot, {8, true, true}), 6, 6}, {{'D', 'D', 'S', ' ', 0, 0, 0, 0}, 6, 6}};
    shape.pingPong = 1;
    pictures.shapes = {shape};
    fx::Layer layer = fx::plainLayer(50, 0.5f);
    layer.hasShape = true;
    layer.shapeId = shape.id;
    layer.flags = 4;
    pictures.emitters = {fx::namedEmitter("pictures", {layer})};
    put(folder, "pictures", pictures);

    fx::File shapes;
    fx::Emitter line = fx::namedEmitter("line", {fx::plainLayer(30, 1)});
    line.birthShape = 1;
    line.evenSpacing = true;
    line.perBirth = 5;
    line.twoSidedA = line.twoSidedB = true;
    fx::Emitter circle = line;
    circle.name = "circle";
    circle.birthShape = 2;
    circle.threeD = true;
    shapes.emitters = {line, circle};
    put(folder, "birth-shapes", shapes);

    for (const auto& demo : particle_demo::demos()) put(folder, "demo-" + demo.name, demo.file);

    for (const fx::FoundFile& found : fx::foundFiles()) {
        seed_files::writeSeed(folder, found.name, found.bytes);
        seed_files::writeSeed(folder, found.name + "-at-cap",
                              fx::withPerBirth(found, platform::particles::detail::kMaxParticles));
    }
    return 0;
}
