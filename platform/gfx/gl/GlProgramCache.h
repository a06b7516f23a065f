#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform::gfx::gl {

// Linked shader programs kept between runs in the driver's own binary form, so that a later
// start loads them instead of compiling: the first compile of a run also sets up the driver's
// whole shader compiler, which on a software driver takes longer than everything else the device
// does at start. One file per program; a file the driver refuses (another driver or version, a
// damaged file) is written again from a fresh link. Main thread only.

// Where the programs go (made when first written, inside a folder that exists); empty, the
// default: none are kept.
void setProgramCacheFolder(const std::string& folder);
const std::string& programCacheFolder();

// Stands for the sources and the driver a binary was made from: a binary of another key is not
// handed to the driver.
uint64_t programKey(const char* vertexSource, const char* fragmentSource, const std::string& driver);

// The program of slot's file in folder.
std::string programCacheFile(const std::string& folder, int slot);

// The binary stored for key: false when the file is missing, unreadable, of another key, cut
// short or larger than any program the layer makes.
bool readCachedProgram(const std::string& path, uint64_t key, uint32_t& format, std::vector<uint8_t>& binary);

// Replaces the file in one step (a new file renamed over it), making its folder (not the folders
// above it) when needed; false with one log line when it cannot be written.
bool writeCachedProgram(const std::string& path, uint64_t key, uint32_t format, const std::vector<uint8_t>& binary);

}  // namespace platform::gfx::gl
