// Resource lookups and image loads.
//
// Catalogue lookups over S sections of 100 image resources each (every id unique, all of one
// small PNG): findResource by "name:section" (one hash lookup, then a walk of the section), by
// the bare name (sections visited in the table's order until one holds it) and of a name nobody
// holds (every section walked); getImage of loaded resources (lookup, loaded check, the image
// handed out); and getImage of a resource unloaded just before, which makes a new image over the
// texture the other resources keep registered under the file name (no decoding).
//
// The 1024 x 1024 PNG (RGB, so the decoder adds alpha, and RGBA): decoding alone (a fresh
// ImageLoader: open, size, decode), the copy of decoded pixels into image data of the null
// device (ImageLoader::copyTo: row conversion, the lock and unlock), and a whole image resource
// load (decode, image data creation, copy, image built), the texture released after each.
//
// Everything runs on the device renderer of the null system: no display needed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/NullRenderer.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/render/Image.h"
#include "engine/render/ImageData.h"
#include "engine/resources/ImageLoader.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "tests/engine/resources/ImageFixtures.h"

namespace {

constexpr int kPerSection = 100;
constexpr int32_t kSide = 1024;

// A private folder for the files, removed at exit.
struct Folder {
    Folder() {
        path = (std::filesystem::temp_directory_path() / ("qv-resources-bench-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(path);
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string file = path + "/" + name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    std::string path;
};

const Folder& folder() {
    static const Folder made;
    return made;
}

// The renderer, the Lua state and the registry every benchmark shares.
struct World {
    World() {
        // The engine's class helpers, which the resource kinds register their classes with; the
        // sources sit three folders above this file.
        state.runFile(QV::utf8string((std::filesystem::path(__FILE__).parent_path() / "../../../data/engine/core.lua")
                                         .lexically_normal()
                                         .string()),
                      false);
        ok = stage.started;
        registry = boost::make_shared<QV::ObjectFactory>(&state);
        registry->registerSharedFactory(
            "Image", boost::make_shared<QV::ResourceFactory<QV::ResourceImage, QV::Renderer>>(stage.renderer.get()));
    }
    benchsupport::NullStage stage{1024, 768};
    QV::LuaState state;
    boost::shared_ptr<QV::ObjectFactory> registry;
    bool ok = false;
};

World& world() {
    static World made;
    return made;
}

// A catalogue of `sections` sections of kPerSection images ("img_<s>_<i>" in "section<s>"),
// every one of the file tile.png, made by a list script that builds its table in a loop.
struct Catalogue {
    boost::shared_ptr<QV::ResourceManager> manager;
    std::vector<QV::utf8string> qualified;  // "img_<s>_<i>:section<s>", spread over the sections
    std::vector<QV::utf8string> bare;       // "img_<s>_<i>"
};

Catalogue& catalogue(int sections) {
    // The world first, so it outlives the catalogues at exit.
    World& w = world();
    static std::map<int, Catalogue> made;
    Catalogue& c = made[sections];
    if (c.manager) return c;
    folder().write("tile.png", QV::test::encodeArgbPng(8, 8, std::vector<uint32_t>(64, 0xFF336699)));
    const std::string list = folder().write(
        "list" + std::to_string(sections) + ".lua",
        "resourceList = {}\n"
        "for s = 0, " + std::to_string(sections - 1) + " do\n"
        "  for i = 0, " + std::to_string(kPerSection - 1) + " do\n"
        "    resourceList['img_' .. s .. '_' .. i] = { class = 'Image', id = 'img_' .. s .. '_' .. i,\n"
        "      file = 'tile.png', sections = 'section' .. s }\n"
        "  end\n"
        "end\n");
    c.manager = boost::make_shared<QV::ResourceManager>(&w.state, w.registry.get());
    c.manager->setWorkFolder(folder().path);
    c.manager->addResourceList(list);
    c.manager->loadResourceLists();
    // Consecutive requests land in different sections and at different depths of a section.
    const int total = sections * kPerSection;
    for (int k = 0; k < total; ++k) {
        const int n = int((int64_t(k) * 7919) % total);
        const int s = n / kPerSection, i = n % kPerSection;
        const std::string name = "img_" + std::to_string(s) + "_" + std::to_string(i);
        c.bare.emplace_back(name);
        c.qualified.emplace_back(name + ":section" + std::to_string(s));
    }
    return c;
}

bool ready(benchmark::State& state, const Catalogue& c) {
    if (!world().ok) {
        state.SkipWithError("the null renderer did not start");
        return false;
    }
    if (!c.manager->hasResource(c.qualified.front())) {
        state.SkipWithError("the catalogue is empty");
        return false;
    }
    return true;
}

void BM_FindResourceInSection(benchmark::State& state) {
    Catalogue& c = catalogue(int(state.range(0)));
    if (!ready(state, c)) return;
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.manager->findResource(c.qualified[next]));
        if (++next == c.qualified.size()) next = 0;
    }
    state.counters["resources"] = double(c.qualified.size());
}
BENCHMARK(BM_FindResourceInSection)->ArgName("sections")->Arg(10)->Arg(100);

void BM_FindResourceWithoutSection(benchmark::State& state) {
    Catalogue& c = catalogue(int(state.range(0)));
    if (!ready(state, c)) return;
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.manager->findResource(c.bare[next]));
        if (++next == c.bare.size()) next = 0;
    }
    state.counters["resources"] = double(c.bare.size());
}
BENCHMARK(BM_FindResourceWithoutSection)->ArgName("sections")->Arg(10)->Arg(100);

void BM_FindResourceMissing(benchmark::State& state) {
    Catalogue& c = catalogue(int(state.range(0)));
    if (!ready(state, c)) return;
    const QV::utf8string missing("img_missing");
    for (auto _ : state) benchmark::DoNotOptimize(c.manager->findResource(missing));
    state.counters["resources"] = double(c.bare.size());
}
BENCHMARK(BM_FindResourceMissing)->ArgName("sections")->Arg(10)->Arg(100);

void BM_GetImageLoaded(benchmark::State& state) {
    Catalogue& c = catalogue(int(state.range(0)));
    if (!ready(state, c)) return;
    for (const QV::utf8string& name : c.qualified) {
        if (!c.manager->getImage(name)) {
            state.SkipWithError("an image did not load");
            return;
        }
    }
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.manager->getImage(c.qualified[next]));
        if (++next == c.qualified.size()) next = 0;
    }
    state.counters["resources"] = double(c.qualified.size());
}
BENCHMARK(BM_GetImageLoaded)->ArgName("sections")->Arg(10)->Arg(100);

// unload, then getImage: a new image over the registered texture.
void BM_GetImageAfterUnload(benchmark::State& state) {
    Catalogue& c = catalogue(int(state.range(0)));
    if (!ready(state, c)) return;
    // Held, so the texture stays registered while the others are unloaded and loaded again.
    boost::shared_ptr<QV::Image> keep = c.manager->getImage(c.qualified.back());
    std::vector<boost::shared_ptr<QV::ResourceObject>> resources;
    for (const QV::utf8string& name : c.qualified) resources.push_back(c.manager->findResource(name));
    size_t next = 0;
    for (auto _ : state) {
        resources[next]->unload();
        boost::shared_ptr<QV::Image> image = c.manager->getImage(c.qualified[next]);
        if (!image) {
            state.SkipWithError("an image did not load again");
            return;
        }
        benchmark::DoNotOptimize(image);
        if (++next + 1 >= c.qualified.size()) next = 0;  // the last one is held
    }
    state.counters["resources"] = double(c.qualified.size());
}
BENCHMARK(BM_GetImageAfterUnload)->ArgName("sections")->Arg(10)->Arg(100);

// ---- The 1024 x 1024 PNG

// Smooth gradients with a little noise, compressing about as well as painted art.
std::string bigPng(bool withAlpha) {
    QV::test::PngFixture f{kSide, kSide, withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, 8};
    uint32_t seed = 12345;
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint8_t noise = uint8_t(seed >> 29);
            f.samples.push_back(uint8_t(x / 4 + noise));
            f.samples.push_back(uint8_t(y / 4 + noise));
            f.samples.push_back(uint8_t((x + y) / 8));
            if (withAlpha) f.samples.push_back(uint8_t(255 - (x ^ y) / 8));
        }
    }
    return QV::test::encodePng(f);
}

// The file's name, relative to the folder the benchmark runs in (a resource's file is relative).
const std::string& bigFile(bool withAlpha) {
    static const std::string rgb = [] {
        folder().write("big_rgb.png", bigPng(false));
        return std::string("big_rgb.png");
    }();
    static const std::string rgba = [] {
        folder().write("big_rgba.png", bigPng(true));
        return std::string("big_rgba.png");
    }();
    std::filesystem::current_path(folder().path);
    return withAlpha ? rgba : rgb;
}

const char* pngLabel(bool withAlpha) { return withAlpha ? "RGBA" : "RGB"; }

void BM_DecodePng1024(benchmark::State& state) {
    const bool alpha = state.range(0) != 0;
    const QV::utf8string file(bigFile(alpha));
    for (auto _ : state) {
        QV::ImageLoader loader(file);
        int32_t w = 0, h = 0;
        if (!loader.getSize(w, h) || !loader.decode()) {
            state.SkipWithError("the PNG did not decode");
            return;
        }
        benchmark::DoNotOptimize(loader.isDecoded());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
    state.SetLabel(pngLabel(alpha));
}
BENCHMARK(BM_DecodePng1024)->ArgName("alpha")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CopyDecodedPng1024(benchmark::State& state) {
    const bool alpha = state.range(0) != 0;
    World& w = world();
    if (!w.ok) {
        state.SkipWithError("the null renderer did not start");
        return;
    }
    QV::ImageLoader loader{QV::utf8string(bigFile(alpha))};
    int32_t width = 0, height = 0;
    if (!loader.getSize(width, height) || !loader.decode()) {
        state.SkipWithError("the PNG did not decode");
        return;
    }
    boost::shared_ptr<QV::ImageData> target = w.stage.renderer->createImageData("copy target", 0, width, height, false, false);
    if (!target) {
        state.SkipWithError("no image data");
        return;
    }
    for (auto _ : state) {
        if (!loader.copyTo(0, 0, width, height, target.get(), 0, 0, false, false, 0xFFFFFFu)) {
            state.SkipWithError("the copy failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 4);
    state.SetLabel(pngLabel(alpha));
}
BENCHMARK(BM_CopyDecodedPng1024)->ArgName("alpha")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadImageResource1024(benchmark::State& state) {
    const bool alpha = state.range(0) != 0;
    World& w = world();
    if (!w.ok) {
        state.SkipWithError("the null renderer did not start");
        return;
    }
    const QV::utf8string file(bigFile(alpha));
    for (auto _ : state) {
        // Made and dropped here: its image and texture go with it, so every load decodes.
        QV::ResourceImage resource(w.stage.renderer.get(), file, 1, 1);
        resource.load(nullptr);
        if (!resource.isLoaded() || resource.getError() != QV::ResourceObject::kErrorNone) {
            state.SkipWithError("the image resource did not load");
            return;
        }
        benchmark::DoNotOptimize(resource.lockImage());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
    state.SetLabel(pngLabel(alpha));
}
BENCHMARK(BM_LoadImageResource1024)->ArgName("alpha")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
