// libFuzzer target for the sound kit from MP3 seeds: the frame walk, libmpg123 behind it, and
// the decoded frames through the mixer (the run is fuzz/SoundKitFuzz.h's).
#include "fuzz/SoundKitFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return sound_fuzz::run(data, size, "fuzz.mp3"); }
