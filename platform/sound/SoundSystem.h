#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace platform::sound {

// The interface level this kit offers; callers check it is at least 3.75.
inline constexpr double kVersion = 3.75;
// The mix is always 44,100 Hz, 16-bit, stereo (SDL converts for the device when it must).
inline constexpr int kOutputRate = 44100;
inline constexpr int kChannelCount = 32;
// Playback frequencies are clamped into this range.
inline constexpr int kMinFrequency = 100;
inline constexpr int kMaxFrequency = 705600;
// Pan positions: 0 full left, 128 centre, 255 full right.
inline constexpr int kPanCentre = 128;
// A sample decoding to more frames than this (ten minutes at 44.1 kHz) is refused.
inline constexpr std::size_t kMaxSampleFrames = std::size_t(kOutputRate) * 600;

// How streams reach their files. The kit reads stream data only through these.
// open runs on the thread calling SoundSystem::openStream, inside that call; the others may run on
// the kit's streamer thread or on the thread calling SoundSystem::render, never two at once for
// one handle. close runs once for every handle open returned.
struct FileCallbacks {
    // userData is what openStream was given; returns a handle, or null when there is no file.
    void* (*open)(void* userData, const char* name) = nullptr;
    void (*close)(void* handle) = nullptr;
    // Returns the bytes read: 0 at the end, negative on error.
    int (*read)(void* handle, void* buffer, int size) = nullptr;
    // origin 0: position from the start; 1: from the current position; 2: size - position.
    // A negative result is failure; any other (the new position, or 0) is success.
    int (*seek)(void* handle, int position, int origin) = nullptr;
    int (*tell)(void* handle) = nullptr;
};

// A decoded sound held in memory. Opaque; freed with SoundSystem::freeSample or with the system.
struct Sample;
// An open streamed file. Opaque; closed with SoundSystem::closeStream or with the system.
struct Stream;

// What a channel is doing, for callers that check their settings (tests, diagnostics).
struct ChannelState {
    int volume = 255;         // 0..255
    bool absoluteVolume = false;  // true: not scaled by the effects volume (streams)
    int pan = kPanCentre;     // 0..255
    int frequency = 0;        // Hz
    bool paused = false;
    bool looping = false;
    bool stream = false;
};

// The sound kit: samples and looping streams (Ogg Vorbis, MP3 or M4A with AAC, each known by its
// content whatever the file is called) mixed on 32 channels into 44,100 Hz stereo, played through
// SDL audio once started, or rendered on demand by render() without any device (tests).
//
// Channel handles are non-negative ints carrying the channel's slot and a generation count; a
// handle whose sound ended, was stopped or whose slot went to another sound is stale, and every
// call given one refuses it (false). Negative results are failures.
//
// Threads: all calls come from one thread (the main thread), except that render() may come from
// any one thread. Mixing runs in SDL's audio callback, stream decoding on the kit's streamer thread;
// every change takes the mix lock. Stale or foreign Sample and Stream pointers are refused, never
// dereferenced.
class SoundSystem {
public:
    SoundSystem();
    // Closes the device, stops the streamer, closes every stream (its close callback runs here)
    // and frees every sample.
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    static double version() { return kVersion; }

    // Streams opened afterwards use these; all five are needed to open a stream.
    void setFileCallbacks(const FileCallbacks& callbacks);

    // Starts SDL's audio subsystem when it is not yet running; 1 when a driver started (SDL's dummy
    // driver included), else 0.
    int driverCount();
    // Opens the output device at 44,100 Hz stereo and starts mixing and streaming. False when no
    // driver or device is available; the kit then still mixes through render().
    bool start();
    bool started() const;
    int outputRate() const { return kOutputRate; }
    // Holds the device's callback on silence without advancing anything, so that a started kit
    // can be rendered from deterministically (tests).
    void setOutputPaused(bool paused);

    // Decodes a whole mono or stereo file (Ogg Vorbis, MP3 or M4A) from memory; the data may be
    // freed afterwards. Null, with a log line, for anything else, a damaged or cut file included.
    // New samples do not loop.
    Sample* loadSample(const void* data, std::size_t size, std::size_t maxFrames = kMaxSampleFrames);
    // Stops the channels playing it first.
    void freeSample(Sample* sample);
    bool setSampleLoop(Sample* sample, bool loop);
    // Length in frames (samples per channel); 0 for an unknown sample.
    unsigned sampleLength(const Sample* sample) const;
    // The sample's own rate in Hz; 0 for an unknown sample.
    int sampleFrequency(const Sample* sample) const;
    int sampleChannels(const Sample* sample) const;

    // Plays on a free channel at volume 255, centre pan and the sample's own rate (clamped),
    // looping when the sample loops; paused to set it up first. -1 when no channel is free.
    int play(Sample* sample, bool paused = false);

    // Channel settings; false for a stale handle. Values are clamped into their ranges.
    bool setVolume(int channel, int volume);
    bool setVolumeAbsolute(int channel, int volume);
    bool setPan(int channel, int pan);
    bool setFrequency(int channel, int hertz);
    bool setPaused(int channel, bool paused);
    // Frees the channel; a stream's channel keeps the stream where it was.
    bool stop(int channel);
    bool isPlaying(int channel) const;
    std::optional<ChannelState> channelState(int channel) const;

    // Scales every sample channel (not streams); 0..255, 255 at first.
    void setEffectsVolume(int volume);
    int effectsVolume() const;

    // Calls the open callback with userData and name on this thread and reads the file's headers;
    // null when there are no callbacks, the open callback gives null or the data is not a sound
    // the kit plays (the close callback then runs at once). Streams loop when loop is set.
    Stream* openStream(const char* name, void* userData, bool loop = true);
    // Plays the stream on a free channel from its present position; a stream already playing
    // keeps its channel, which is returned. -1 when no channel is free or the stream is unknown.
    int playStream(Stream* stream);
    // Frees the stream's channel and puts the stream back to its start.
    bool stopStream(Stream* stream);
    // Stops the stream and runs its close callback; the pointer is invalid afterwards.
    bool closeStream(Stream* stream);
    // The play position in milliseconds (within the file, also when looping); -1 for an unknown stream.
    int streamTime(Stream* stream) const;
    bool setStreamTime(Stream* stream, int milliseconds);
    // The file's length in milliseconds, -1 when unknown.
    int streamLength(Stream* stream) const;
    int streamChannel(Stream* stream) const;

    // The pull mixer: mixes the next frames into out (interleaved stereo, 16-bit) and advances
    // every channel, as the device would. Streams are decoded on this thread as far as needed.
    void render(int16_t* out, int frames);

    struct State;

private:
    std::unique_ptr<State> state;
};

}  // namespace platform::sound
