// libFuzzer target for the particle library: arbitrary bytes loaded as a particle file through a
// memory stream, with a recording device attached. A file that loads has its textures made and its
// first emitters run for a few steps and drawn, so that whatever the reader let through is used.
#include <cstddef>
#include <cstdint>

#include "platform/particles/EffectFile.h"
#include "platform/particles/Emitter.h"
#include "platform/particles/Errors.h"
#include "platform/particles/FileStream.h"
#include "platform/particles/Library.h"
#include "tests/platform/particles/RecordingDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::particles;
    particle_test::RecordingDevice device;
    device.keepVertices = false;
    Library library(kLibraryVersion, 1);
    library.attachDevice(device);
    MemoryStream stream({data, size});
    try {
        auto file = library.loadFromStream(stream);
        file->createTextures("fuzz");
        // Emitters are bounded in what they keep, but each one costs: a few are enough.
        for (int i = 0; i < file->emitterCount() && i < 3; ++i) {
            auto emitter = file->createEmitter(file->emitterName(i));
            for (int step = 0; step < 4; ++step) {
                emitter->emit(step * 0.02f, 0.02f, 10.0f * step, 0, 0, step != 2);
                emitter->move(step * 0.02f, 0.02f);
            }
            emitter->render();
            (void)emitter->particleCount();
        }
    } catch (const ParticleError&) {
        // Refused files are the common case.
    }
    return 0;
}
