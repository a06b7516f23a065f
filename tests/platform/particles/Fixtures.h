#pragma once
// Particle files shared by the tests and the fuzz seeds, built with the fixture writer.
#include "tests/platform/particles/FixtureImages.h"
#include "tests/platform/particles/ParticleFileWriter.h"

namespace particle_fixture {

// A layer that births `rate` particles per second living `lifeSeconds`, shape-less.
inline Layer plainLayer(float rate, float lifeSeconds) {
    Layer l;
    l.curves[lc::rate] = constant(rate);
    l.curves[lc::life] = constant(lifeSeconds * 50);
    l.curves[lc::size] = constant(1);
    l.curves[lc::visibility] = constant(1);
    return l;
}

inline Emitter namedEmitter(const std::string& name, std::vector<Layer> layers) {
    Emitter e;
    e.name = name;
    e.layers = std::move(layers);
    return e;
}

// A triangle mesh of one face with channel 0.
inline Object triangle(uint32_t id) {
    Object o;
    o.id = id;
    o.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    o.faces = {{0, 1, 2}};
    o.channels = {Channel{{{0, 0}, {1, 0}, {0, 1}}, {{2, 1, 0}}}};
    o.materialId = 1;
    return o;
}

// Every kind of record: PNG, JPEG and TGA frames, an embedded bitmap with a material, a mesh on a
// node, a mesh list, a gradient and nested emitters of both spawn modes.
inline File richFile() {
    File f;
    f.bitmaps.push_back({1, "bitmap", encodePng(solid(2, 2, 0xFF00FF00))});
    f.materials.push_back({1, {MapRef{1}, MapRef{9}}});
    f.objects.push_back(triangle(1));
    f.nodes.push_back({1, 1, {2, 2, 2}});
    Shape s;
    s.id = 5;
    s.frames = {{encodePng(spot(4, 0xFF0000)), 4, 4},
                {encodeJpeg(solid(3, 2, 0xFF808080)), 3, 2},
                {encodeTga(spot(2, 0x00FF00), {32, true, false}), 2, 2}};
    s.pingPong = 1;
    f.shapes.push_back(s);

    Layer spark = plainLayer(20, 0.3f);
    spark.hasShape = true;
    spark.shapeId = 5;
    spark.colour = {{{0, 1, 1, 0, 1}, {1, 1, 0, 0, 0}}, 2, false};
    spark.meshes = {MeshUse{1, 2, 0.5f, true}, MeshUse{7, 1, 1, false}};
    Emitter atDeath = namedEmitter("pop", {plainLayer(0, 0.2f)});
    atDeath.layers[0].flags = 1;
    atDeath.layers[0].burstCount = 3;
    atDeath.spawnMode = 1;
    Emitter trail = namedEmitter("trail", {plainLayer(30, 0.1f)});
    trail.spawnMode = 0;
    spark.nested = {atDeath, trail};
    Emitter top = namedEmitter("rich", {spark});
    top.curves[ec::velocity] = constant(1);
    f.emitters.push_back(top);
    f.emitters.push_back(namedEmitter("second", {plainLayer(5, 1)}));
    return f;
}

// Emitters nested `depth` levels deep (the top-level one is level 1).
inline File nestedFile(int depth) {
    Emitter inner = namedEmitter("level" + std::to_string(depth), {plainLayer(1, 1)});
    for (int level = depth - 1; level >= 1; --level) {
        Emitter outer = namedEmitter("level" + std::to_string(level), {plainLayer(1, 1)});
        outer.layers[0].nested.push_back(inner);
        inner = outer;
    }
    File f;
    f.emitters.push_back(inner);
    return f;
}

}  // namespace particle_fixture
