// Writes the particle fuzz target's starting corpus into the folder given as the only argument:
// the fixture writer's files (every record kind, deep nesting, pictures of each format, meshes)
// and the demo files.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/particles/Fixtures.h"
#include "tools/particles/DemoParticles.h"

namespace {

namespace fx = particle_fixture;

void put(const std::filesystem::path& folder, const std::string& name, const fx::File& f) {
    const auto bytes = fx::writeFile(f);
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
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
    return 0;
}
