#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform::particles {

// The library reports its failures by throwing; callers catch them at their calls into it, so
// none crosses a Lua frame or an image decoder's callback.

// Any failure of the library itself: version mismatch, bad file, unknown emitter name.
class ParticleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A device operation answered with a negative result; code is that result.
class GraphicsError : public ParticleError {
public:
    GraphicsError(const std::string& text, int code) : ParticleError(text), deviceCode(code) {}
    int code() const { return deviceCode; }

private:
    int deviceCode;
};

// The stream delivered fewer bytes than the reader asked for. The stream load turns it into a
// ParticleError with the same text.
class ReaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The texts callers and tests compare against.
namespace errors {
inline constexpr const char* badMagic = "Invalid .pyro file ID";
inline constexpr const char* oldVersion = "File was saved using old Pyro editor. Please, update this .pyro file.";
inline constexpr const char* newVersion =
    "File was saved using new Pyro editor. Please, make sure your are using SDK from the same distribution.";
inline constexpr const char* corrupted = "Invalid or corrupted .pyro file ";
inline constexpr const char* particleBuffer = "Can't particles vertex buffer";
inline constexpr const char* meshBuffer = "Unable to create mesh vertex buffer";
inline constexpr const char* meshCopy = "Can't copy buffer data to mesh vertex buffer";
inline constexpr const char* shapeBitmap = "Can't create shape bitmap";
inline constexpr const char* shapeTexture = "Can't create shape texture";
inline constexpr const char* meshBitmap = "Can't create mesh bitmap";
inline constexpr const char* noDevice = "No graphics device attached to the particle library";
}  // namespace errors

// "Archive serialization error: Cannot read <asked> bytes, <delivered> read".
std::string shortReadText(uint64_t asked, uint64_t delivered);
// The library was created with a version word other than its own.
std::string versionMismatchText(uint32_t asked, uint32_t own);
// "Unable to find Pyro emitter '<name>'".
std::string unknownEmitterText(const std::string& name);

}  // namespace platform::particles
