/*
 * Builds the error texts that carry a number or a name; the fixed texts are the constants in the
 * header.
 */
#include "platform/particles/Errors.h"

namespace platform::particles {

std::string shortReadText(uint64_t asked, uint64_t delivered) {
    return "Archive serialization error: Cannot read " + std::to_string(asked) + " bytes, " +
           std::to_string(delivered) + " read";
}

namespace {
// Splits a version word into three parts: everything above bit 16, then two single bytes. For
// example, 0x00020305 gives "2.3.5".
std::string dotted(uint32_t word) {
    return std::to_string(word >> 16) + "." + std::to_string(word >> 8 & 0xFF) + "." + std::to_string(word & 0xFF);
}
}  // namespace

std::string versionMismatchText(uint32_t asked, uint32_t own) {
    return "Incompatible particle library version (library = " + dotted(own) + ", caller = " + dotted(asked) + ")";
}

std::string unknownEmitterText(const std::string& name) { return "Unable to find Pyro emitter '" + name + "'"; }

}  // namespace platform::particles
