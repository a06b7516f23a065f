// libFuzzer target for the sound kit from Ogg Vorbis seeds (the run is fuzz/SoundKitFuzz.h's).
#include "fuzz/SoundKitFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return sound_fuzz::run(data, size, "fuzz.ogg"); }
