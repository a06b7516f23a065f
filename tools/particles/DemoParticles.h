#pragma once
// The demo particle files: what they hold, built with the fixture writer. The generator writes
// them to data/particles/; the drawing test renders them.
#include <string>
#include <vector>

#include "tests/platform/particles/FixtureImages.h"
#include "tests/platform/particles/ParticleFileWriter.h"

namespace particle_demo {

namespace fx = particle_fixture;

struct Demo {
    std::string name;  // file name without ".pyro", and the name of its one emitter
    fx::File file;
    float reach;       // no particle pixel lies further than this from the emission point
};

inline fx::Layer baseLayer(float rate, float lifeSeconds, float speed, float size) {
    fx::Layer l;
    l.curves[fx::lc::rate] = fx::constant(rate);
    l.curves[fx::lc::life] = fx::constant(lifeSeconds * 50);
    l.curves[fx::lc::velocity] = fx::constant(speed);
    l.curves[fx::lc::size] = fx::constant(size);
    l.curves[fx::lc::visibility] = fx::constant(1);
    return l;
}

// Small white-gold sparks in every direction: one layer without a shape.
inline Demo sparkle() {
    fx::Layer l = baseLayer(40, 0.6f, 60, 0.12f);
    l.name = "sparks";
    l.additive = true;
    l.colour = {{{0, 1, 1, 1, 1}, {0.5f, 1, 0.85f, 0.3f, 0.9f}, {1, 1, 0.6f, 0.1f, 0}}, 0, false};
    l.curves[fx::lc::velocityVar] = fx::constant(20);
    l.curves[fx::lc::sizeOverLife] = {{{0, 1}, {50, 0.3f}}, true};
    fx::Emitter e;
    e.name = "sparkle";
    e.curves[fx::ec::spread] = fx::constant(6.2832f);
    e.layers = {l};
    fx::File f;
    f.emitters = {e};
    // 80 units per second for 0.6 s, plus half a quad's diagonal.
    return {"sparkle", f, 80 * 0.6f + 64 * 0.12f};
}

// Confetti: one burst of TGA spots that fall while their colour runs through a gradient.
inline Demo celebration() {
    fx::Shape spot;
    spot.id = 1;
    spot.name = "confetti";
    spot.frames = {{fx::encodeTga(fx::spot(16, 0xFFFFFF), {32, true, false}), 16, 16}};
    fx::Layer l = baseLayer(0, 1.0f, 60, 0.75f);
    l.name = "confetti";
    l.hasShape = true;
    l.shapeId = 1;
    l.flags = 1;  // burst
    l.burstCount = 60;
    l.rotationMode = 1;
    l.curves[fx::lc::spin] = fx::constant(4);
    l.flags |= 4;  // random spin sign
    l.curves[fx::lc::weight] = fx::constant(60);
    l.curves[fx::lc::velocityVar] = fx::constant(20);
    l.colour = {{{0, 1, 0.2f, 0.2f, 1}, {0.5f, 1, 0.9f, 0.2f, 1}, {1, 0.2f, 0.4f, 1, 0.6f}}, 2, false};
    fx::Emitter e;
    e.name = "celebration";
    e.curves[fx::ec::spread] = fx::constant(6.2832f);
    e.layers = {l};
    fx::File f;
    f.shapes = {spot};
    f.emitters = {e};
    // Speed 80 at most for 1 s, a fall of 30, half a quad's diagonal.
    return {"celebration", f, 80 + 30 + 16 * 0.75f};
}

// Rising PNG puffs, each leaving a trail of small sparks from a nested emitter.
inline Demo trail() {
    fx::Shape puff;
    puff.id = 7;
    puff.name = "puff";
    puff.frames = {{fx::encodePng(fx::spot(16, 0xFFC040)), 16, 16}};
    fx::Layer l = baseLayer(8, 1.0f, 50, 1);
    l.name = "puffs";
    l.hasShape = true;
    l.shapeId = 7;
    l.colour = {{{0, 0.6f, 0.8f, 1, 1}, {1, 0.6f, 0.8f, 1, 0}}, 0, false};
    fx::Layer sparks = baseLayer(40, 0.3f, 0, 0.08f);
    sparks.name = "sparks";
    sparks.additive = true;
    sparks.colour = {{{0, 1, 1, 0.6f, 1}, {1, 1, 0.5f, 0, 0}}, 0, false};
    fx::Emitter nested;
    nested.name = "sparks";
    nested.spawnMode = 0;
    nested.layers = {sparks};
    l.nested = {nested};
    fx::Emitter e;
    e.name = "trail";
    e.curves[fx::ec::direction] = fx::constant(-1.5708f);  // up the screen
    e.curves[fx::ec::spread] = fx::constant(0.6f);
    e.layers = {l};
    fx::File f;
    f.shapes = {puff};
    f.emitters = {e};
    // 50 units per second for 1 s, half a quad's diagonal.
    return {"trail", f, 50 + 12};
}

inline std::vector<Demo> demos() { return {sparkle(), celebration(), trail()}; }

}  // namespace particle_demo
