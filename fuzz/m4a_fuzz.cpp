// libFuzzer target for the sound kit from M4A seeds: the box check, FFmpeg's ISO media demuxer and
// AAC decoder behind it, and the decoded frames through the mixer (the run is fuzz/SoundKitFuzz.h's).
#include "fuzz/SoundKitFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return sound_fuzz::run(data, size, "fuzz.m4a"); }
