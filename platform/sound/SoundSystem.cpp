/*
 * Mixes in-memory samples and decoded streams on a fixed table of slots into 16-bit stereo at
 * kOutputRate, either from SDL's audio callback (feed) or on demand through render. A channel
 * handle packs a slot index in its low kSlotBits bits and a generation count above them, so find
 * refuses a handle once its slot has been released or reused. fillRing decodes streams into their
 * FrameRings under each stream's decoderLock; it runs on the streamer thread, in render and in
 * openStream, and the mixer pops those frames under mixLock. Where both locks are taken
 * (stopStream, closeStream, setStreamTime), decoderLock comes before mixLock. The streams map has
 * its own lock, held only long enough to copy shared pointers out of it.
 */
#include "platform/sound/SoundSystem.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/sound/Decoding.h"
#include "platform/sound/FrameRing.h"
#include "platform/system/Log.h"

namespace platform::sound {

// A fully decoded sound, owned by State::samples; the Sample's own address is the key callers
// hold.
struct Sample {
    std::vector<int16_t> samples;  // interleaved
    // Frames per channel, so samples holds frames * channels values.
    std::size_t frames = 0;
    int channels = 1;
    int rate = kOutputRate;
    // play copies this into Slot::looping, so changing it later does not affect channels already
    // started.
    bool loop = false;  // read under the mix lock when played
};

// Shared by the streams map, the slot playing it and any caller that took a copy through
// findStream, so it stays alive through closeStream while any of them still holds it.
struct Stream {
    Stream(std::size_t ringFrames, int channelCount) : ring(ringFrames, channelCount), channels(channelCount) {}

    // Held by whoever decodes (the streamer, render(), the main thread seeking or closing): the
    // decoder and the caller's file are never used by two threads at once.
    std::mutex decoderLock;
    // Reset by closeStream and the destructor; fillRing, stopStream and setStreamTime check it
    // before use.
    std::unique_ptr<detail::StreamDecoder> decoder;  // null once closed
    detail::FrameRing ring;
    // Set by the decoder when no more data will come (end of a stream that does not loop, or an
    // error); the mixer ends the channel once the ring is empty.
    std::atomic<bool> ended{false};
    // When set, fillRing rewinds to frame 0 at the end of data instead of ending the stream.
    bool loop = true;
    int channels;
    int rate = kOutputRate;
    // Only used when positive; streamTime and streamLength treat anything else as an unknown
    // length.
    int64_t total = -1;
    // Under the mix lock.
    int64_t startFrame = 0;  // the file position the ring began at
    uint64_t consumed = 0;   // frames the mixer took from the ring since
    // Handle of the slot playing this stream, or -1; it can go stale, so it is always checked
    // through find.
    int channel = -1;
};

namespace {

// 1.0 in 32.32 fixed point.
constexpr uint64_t kOne = uint64_t(1) << 32;
// Turns the low 32 bits of a position into a fraction in [0, 1).
constexpr float kFraction = 1.0f / 4294967296.0f;
// About 0.75 s at 44.1 kHz: room for the streamer's pauses, even at high playback frequencies.
constexpr std::size_t kRingFrames = 32768;
// mix works in blocks of this many frames because mixBuffer holds exactly one block.
constexpr int kBlockFrames = 1024;
// Frames per decoder read; it sizes fillRing's stack buffer at two values per frame.
constexpr int kDecodeFrames = 1024;
constexpr int kMaxRewindsPerFill = 4;
constexpr int kSlotBits = 5;
static_assert((1 << kSlotBits) == kChannelCount);
// Generations occupy bits 5 to 30, so a handle never sets the sign bit: here 2^26 - 1 = 67108863.
constexpr uint32_t kMaxGeneration = (1u << (31 - kSlotBits)) - 1;
constexpr auto kStreamerPeriod = std::chrono::milliseconds(10);

struct Slot {
    uint32_t generation = 0;
    bool active = false;
    Sample* sample = nullptr;
    std::shared_ptr<Stream> stream;
    // 0..255; setVolume and setVolumeAbsolute clamp into this range.
    int volume = 255;
    // Read only by mixSample; mixStream never applies the effects volume.
    bool absolute = false;
    int pan = kPanCentre;
    // Playback rate in Hz; the mixer advances position by frequency / kOutputRate frames per
    // output frame.
    int frequency = kOutputRate;
    bool paused = false;
    // mixSample reads this; stream looping is handled by fillRing instead.
    bool looping = false;
    // Samples: the frame position in 32.32 fixed point. Streams: the fraction between current and
    // next, at or above kOne when the next frame must be taken from the ring.
    uint64_t position = 0;
    // Used only for streams: the two ring frames the mixer interpolates between.
    float current[2] = {0, 0};
    float next[2] = {0, 0};
};

void logLine(const std::string& text) { sys::writeLog("sound: " + text + "\n"); }

int clampFrequency(int64_t hertz) { return int(std::clamp<int64_t>(hertz, kMinFrequency, kMaxFrequency)); }

// Full separation: the far side falls to silence at the extremes, the near side stays whole.
void panGains(int pan, float& left, float& right) {
    // Example: pan 192 gives left (255 - 192) / 127, about 0.496, and right 1.0; pan 0 gives left
    // 1.0 and right 0.
    left = pan <= kPanCentre ? 1.0f : float(255 - pan) / float(255 - kPanCentre);
    right = pan >= kPanCentre ? 1.0f : float(pan) / float(kPanCentre);
}

// Tops the stream's ring up from its decoder; the caller holds the stream's decoder lock.
void fillRing(Stream& stream) {
    // Once ended is set, only setStreamTime or a successful seek in stopStream clears it.
    if (!stream.decoder || stream.ended.load()) return;
    int16_t chunk[kDecodeFrames * 2];
    bool emptyPass = false;  // an end of data with nothing decoded since the last rewind
    // A file of almost nothing but holes would be read from end to start over and over to fill
    // the ring: a few rounds per call, and the next call goes on.
    int rewinds = 0;
    for (;;) {
        const std::size_t space = stream.ring.space();
        if (space == 0) return;
        // Asks for no more than the free space, so whatever comes back fits in the ring.
        const long got = stream.decoder->read(chunk, long(std::min<std::size_t>(space, kDecodeFrames)));
        if (got > 0) {
            stream.ring.push(chunk, std::size_t(got));
            emptyPass = false;
            continue;
        }
        // Zero means end of data, a negative result an error. emptyPass stops an empty file from
        // rewinding forever: read gives 0, rewind, read gives 0 again, and the stream ends.
        if (got == 0 && stream.loop && !emptyPass) {
            // This return leaves ended unset, so the streamer's next call resumes the reading.
            if (++rewinds > kMaxRewindsPerFill) return;
            // A failed rewind falls through and ends the stream.
            if (stream.decoder->seekFrame(0)) {
                emptyPass = true;
                continue;
            }
        }
        stream.ended.store(true);
        return;
    }
}

}  // namespace

struct SoundSystem::State {
    // The device lock: the audio callback mixes under it and every change to the channels, the
    // effects volume and the samples is made under it.
    std::mutex mixLock;
    std::array<Slot, kChannelCount> slots;
    int effects = 255;
    // Owns every loaded sample. Pointers passed in are looked up here before they are
    // dereferenced.
    std::unordered_map<Sample*, std::unique_ptr<Sample>> samples;
    // Float accumulator for one block; values are clamped only when written out.
    std::vector<float> mixBuffer = std::vector<float>(std::size_t(kBlockFrames) * 2);

    // Mutable so that the const findStream can lock it.
    mutable std::mutex streamsLock;
    std::unordered_map<Stream*, std::shared_ptr<Stream>> streams;

    FileCallbacks callbacks;
    // Whether this object started SDL's audio subsystem, so that the destructor quits it only
    // then.
    bool audioStarted = false;
    SDL_AudioDeviceID device = 0;
    // Kept before a device exists so that start applies it.
    bool outputPaused = false;

    std::thread streamer;
    std::mutex streamerLock;
    std::condition_variable wake;
    // Guarded by streamerLock and read through the condition variable's predicate.
    bool stopping = false;

    // ---- under mixLock ----

    Slot* find(int handle) {
        // Refuses -1, both as a failed result and as an unplayed stream's channel.
        if (handle < 0) return nullptr;
        Slot& slot = slots[std::size_t(handle & (kChannelCount - 1))];
        // Allocated generations start at 1, so a never-used slot (generation 0) matches no handle.
        if (!slot.active || slot.generation != uint32_t(handle) >> kSlotBits) return nullptr;
        return &slot;
    }

    int allocate() {
        for (std::size_t i = 0; i < slots.size(); ++i) {
            Slot& slot = slots[i];
            if (slot.active) continue;
            // Wraps from kMaxGeneration back to 1 and never gives 0; for example 0 becomes 1, and
            // kMaxGeneration becomes 1.
            const uint32_t generation = slot.generation % kMaxGeneration + 1;
            // Resets every setting to its default (volume 255, centre pan, position 0) and keeps
            // only the new generation.
            slot = Slot{};
            slot.generation = generation;
            slot.active = true;
            // Example: slot 3 with generation 2 gives handle 2 << 5 | 3 = 67.
            return int(slot.generation << kSlotBits | uint32_t(i));
        }
        return -1;
    }

    void release(Slot& slot) {
        // Clears the stream's back-link so its channel no longer names this slot.
        if (slot.stream) slot.stream->channel = -1;
        slot.stream.reset();
        slot.sample = nullptr;
        slot.active = false;
    }

    // Mixes one sample channel into mixBuffer; returns false when the sound ended.
    bool mixSample(Slot& slot, int frames) {
        const Sample& sample = *slot.sample;
        // Example: volume 128, effects 255, not absolute, gives 128 / 255, about 0.502.
        const float gain = float(slot.volume) / 255.0f * (slot.absolute ? 1.0f : float(effects) / 255.0f);
        float left, right;
        panGains(slot.pan, left, right);
        left *= gain;
        right *= gain;
        // Example: 22050 Hz gives 2^31, half a frame per output frame; 88200 Hz gives two frames.
        const uint64_t step = (uint64_t(slot.frequency) << 32) / kOutputRate;
        const uint64_t end = uint64_t(sample.frames) << 32;
        const int16_t* data = sample.samples.data();
        for (int i = 0; i < frames; ++i) {
            const std::size_t at = std::size_t(slot.position >> 32);
            std::size_t after = at + 1;
            // On the last frame it interpolates toward frame 0 when looping and holds the last
            // frame otherwise.
            if (after >= sample.frames) after = slot.looping ? 0 : at;
            const float f = float(slot.position & (kOne - 1)) * kFraction;
            float l, r;
            if (sample.channels == 1) {
                l = r = float(data[at]) + float(data[after] - data[at]) * f;
            } else {
                l = float(data[2 * at]) + float(data[2 * after] - data[2 * at]) * f;
                r = float(data[2 * at + 1]) + float(data[2 * after + 1] - data[2 * at + 1]) * f;
            }
            // Adds rather than stores, because every active slot accumulates into the same block.
            mixBuffer[2 * std::size_t(i)] += l * left;
            mixBuffer[2 * std::size_t(i) + 1] += r * right;
            slot.position += step;
            if (slot.position >= end) {
                // A one-shot sample ends as soon as the position passes its last frame. The modulo
                // then wraps a looping one, even when a step spans more than the whole sample.
                if (!slot.looping) return false;
                slot.position %= end;
            }
        }
        return true;
    }

    // Mixes one stream channel; returns false when the stream ended and its data ran out.
    bool mixStream(Slot& slot, int frames) {
        Stream& stream = *slot.stream;
        // Streams take only the slot volume; the effects volume never applies to them.
        const float gain = float(slot.volume) / 255.0f;
        float left, right;
        panGains(slot.pan, left, right);
        left *= gain;
        right *= gain;
        const uint64_t step = (uint64_t(slot.frequency) << 32) / kOutputRate;
        for (int i = 0; i < frames; ++i) {
            // Pops as many frames as the position crossed: several per output frame when frequency
            // is above kOutputRate. Starting from kOne, the first pop leaves current at 0 and next
            // at frame one, so output ramps in from silence.
            while (slot.position >= kOne) {
                int16_t frame[2];
                if (!stream.ring.pop(frame)) {
                    // Starved: silence until the decoder catches up, or the end.
                    return !stream.ended.load();
                }
                if (stream.channels == 1) frame[1] = frame[0];
                slot.current[0] = slot.next[0];
                slot.current[1] = slot.next[1];
                slot.next[0] = frame[0];
                slot.next[1] = frame[1];
                slot.position -= kOne;
                // Counts frames actually played, which streamTime adds to startFrame.
                ++stream.consumed;
            }
            // The while loop has brought position below kOne, so it is a pure fraction here.
            const float f = float(slot.position) * kFraction;
            mixBuffer[2 * std::size_t(i)] += (slot.current[0] + (slot.next[0] - slot.current[0]) * f) * left;
            mixBuffer[2 * std::size_t(i) + 1] += (slot.current[1] + (slot.next[1] - slot.current[1]) * f) * right;
            slot.position += step;
        }
        return true;
    }

    void mix(int16_t* out, int frames) {
        while (frames > 0) {
            const int n = std::min(frames, kBlockFrames);
            // Clears only the 2 * n values this block writes.
            std::fill(mixBuffer.begin(), mixBuffer.begin() + 2 * n, 0.0f);
            for (Slot& slot : slots) {
                if (!slot.active || slot.paused) continue;
                const bool going = slot.stream ? mixStream(slot, n) : mixSample(slot, n);
                // Releasing here ends the channel, and its handle goes stale.
                if (!going) release(slot);
            }
            for (int i = 0; i < 2 * n; ++i) {
                // Rounds and clamps to the int16 range, so loud overlapping channels clip rather
                // than wrap.
                out[i] = int16_t(std::lrint(std::clamp(mixBuffer[std::size_t(i)], -32768.0f, 32767.0f)));
            }
            out += 2 * n;
            frames -= n;
        }
    }

    // Restarts a playing stream channel's interpolation after its ring was emptied.
    void restartStreamChannel(Stream& stream) {
        if (Slot* slot = find(stream.channel)) {
            // kOne forces a pop on the next mix. Zeroing current and next keeps audio from before
            // the seek out of the interpolation.
            slot->position = kOne;
            slot->current[0] = slot->current[1] = slot->next[0] = slot->next[1] = 0;
        }
    }

    // ---- streams ----

    std::shared_ptr<Stream> findStream(Stream* stream) const {
        std::lock_guard lock(streamsLock);
        auto it = streams.find(stream);
        // The shared_ptr copy keeps the stream alive after the lock is released, even if
        // closeStream erases it.
        return it == streams.end() ? nullptr : it->second;
    }

    void pumpStreams() {
        // Copies the streams under streamsLock and decodes without holding it, so slow file reads
        // do not block lookups.
        std::vector<std::shared_ptr<Stream>> open;
        {
            std::lock_guard lock(streamsLock);
            open.reserve(streams.size());
            for (auto& [key, stream] : streams) open.push_back(stream);
        }
        for (auto& stream : open) {
            // A stream closed in the meantime has a null decoder, and fillRing returns at once.
            std::lock_guard lock(stream->decoderLock);
            fillRing(*stream);
        }
    }

    void runStreamer() {
        std::unique_lock lock(streamerLock);
        while (!stopping) {
            // Unlocked while pumping, so the destructor can set stopping without waiting for the
            // decode.
            lock.unlock();
            pumpStreams();
            lock.lock();
            // Returns early when stopping is set, and otherwise after kStreamerPeriod.
            wake.wait_for(lock, kStreamerPeriod, [this] { return stopping; });
        }
    }

    static void SDLCALL feed(void* user, Uint8* buffer, int bytes) {
        auto* state = static_cast<State*>(user);
        std::lock_guard lock(state->mixLock);
        // Four bytes per frame (two channels of int16): 4096 bytes mix 1024 frames.
        state->mix(reinterpret_cast<int16_t*>(buffer), bytes / int(2 * sizeof(int16_t)));
    }
};

SoundSystem::SoundSystem() : state(std::make_unique<State>()) {}

SoundSystem::~SoundSystem() {
    if (state->device) SDL_CloseAudioDevice(state->device);  // waits for a callback in progress
    // Stopped before the streams are cleared, so no fill is running while decoders are reset.
    if (state->streamer.joinable()) {
        {
            std::lock_guard lock(state->streamerLock);
            state->stopping = true;
        }
        state->wake.notify_all();
        state->streamer.join();
    }
    std::unordered_map<Stream*, std::shared_ptr<Stream>> streams;
    {
        std::lock_guard lock(state->streamsLock);
        // Swapped out under the lock, so findStream sees no streams from here on.
        streams.swap(state->streams);
    }
    // Drops the slots' references and back-links before the decoders go.
    for (auto& slot : state->slots) state->release(slot);
    for (auto& [key, stream] : streams) {
        std::lock_guard lock(stream->decoderLock);
        // Resetting the decoder under its lock runs the close callback, as in closeStream.
        stream->decoder.reset();
    }
    if (state->audioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SoundSystem::setFileCallbacks(const FileCallbacks& callbacks) { state->callbacks = callbacks; }

int SoundSystem::driverCount() {
    if (!state->audioStarted) {
        // Initialises SDL audio at most once; later calls only query the driver.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            logLine(std::string("no audio driver: ") + SDL_GetError());
            return 0;
        }
        state->audioStarted = true;
    }
    return SDL_GetCurrentAudioDriver() ? 1 : 0;
}

bool SoundSystem::start() {
    // Calling start again once the device is open does nothing.
    if (state->device) return true;
    if (driverCount() < 1) return false;
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &State::feed;
    want.userdata = state.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts our format for the device when the device differs.
    state->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!state->device) {
        logLine(std::string("cannot open the audio device: ") + SDL_GetError());
        return false;
    }
    {
        std::lock_guard lock(state->streamerLock);
        // Reset under its lock, so the new thread does not see a stale stop request.
        state->stopping = false;
    }
    // The thread holds a raw State pointer, which the destructor keeps valid by joining the thread
    // first.
    state->streamer = std::thread([s = state.get()] { s->runStreamer(); });
    // SDL opens devices paused; this starts output unless setOutputPaused asked for silence.
    SDL_PauseAudioDevice(state->device, state->outputPaused ? 1 : 0);
    return true;
}

bool SoundSystem::started() const { return state->device != 0; }

void SoundSystem::setOutputPaused(bool paused) {
    // Remembered even without a device, so that a later start applies it.
    state->outputPaused = paused;
    if (state->device) SDL_PauseAudioDevice(state->device, paused ? 1 : 0);
}

// ---- samples ----

Sample* SoundSystem::loadSample(const void* data, std::size_t size, std::size_t maxFrames) {
    std::string error;
    auto decoded = detail::decodeWhole(data, size, maxFrames, error);
    if (!decoded) {
        logLine("sample refused: " + error);
        return nullptr;
    }
    auto sample = std::make_unique<Sample>();
    sample->samples = std::move(decoded->samples);
    sample->frames = decoded->frames;
    sample->channels = decoded->channels;
    sample->rate = decoded->rate;
    Sample* handle = sample.get();
    // Decoding happens before the lock; only the map insert is done under it.
    std::lock_guard lock(state->mixLock);
    state->samples.emplace(handle, std::move(sample));
    return handle;
}

void SoundSystem::freeSample(Sample* sample) {
    // The Sample is destroyed at scope end, after mixLock is released.
    std::unique_ptr<Sample> doomed;
    {
        std::lock_guard lock(state->mixLock);
        auto it = state->samples.find(sample);
        if (it == state->samples.end()) return;
        for (auto& slot : state->slots) {
            // Ends every channel still pointing at the sample before it is freed.
            if (slot.active && slot.sample == sample) state->release(slot);
        }
        doomed = std::move(it->second);
        state->samples.erase(it);
    }
}

bool SoundSystem::setSampleLoop(Sample* sample, bool loop) {
    std::lock_guard lock(state->mixLock);
    // Checks membership before writing through the pointer.
    if (!state->samples.contains(sample)) return false;
    sample->loop = loop;
    return true;
}

unsigned SoundSystem::sampleLength(const Sample* sample) const {
    std::lock_guard lock(state->mixLock);
    // The const_cast only forms the lookup key; nothing is written.
    return state->samples.contains(const_cast<Sample*>(sample)) ? unsigned(sample->frames) : 0;
}

int SoundSystem::sampleFrequency(const Sample* sample) const {
    std::lock_guard lock(state->mixLock);
    return state->samples.contains(const_cast<Sample*>(sample)) ? sample->rate : 0;
}

int SoundSystem::sampleChannels(const Sample* sample) const {
    std::lock_guard lock(state->mixLock);
    return state->samples.contains(const_cast<Sample*>(sample)) ? sample->channels : 0;
}

int SoundSystem::play(Sample* sample, bool paused) {
    std::lock_guard lock(state->mixLock);
    if (!state->samples.contains(sample)) return -1;
    const int handle = state->allocate();
    if (handle < 0) return -1;
    // find succeeds here because allocate has just set the slot's generation.
    Slot& slot = *state->find(handle);
    slot.sample = sample;
    slot.frequency = clampFrequency(sample->rate);
    slot.looping = sample->loop;
    slot.paused = paused;
    return handle;
}

// ---- channels ----

bool SoundSystem::setVolume(int channel, int volume) {
    std::lock_guard lock(state->mixLock);
    Slot* slot = state->find(channel);
    if (!slot) return false;
    slot->volume = std::clamp(volume, 0, 255);
    return true;
}

bool SoundSystem::setVolumeAbsolute(int channel, int volume) {
    std::lock_guard lock(state->mixLock);
    Slot* slot = state->find(channel);
    if (!slot) return false;
    slot->volume = std::clamp(volume, 0, 255);
    // Nothing here clears absolute, and setVolume leaves it as it is.
    slot->absolute = true;
    return true;
}

bool SoundSystem::setPan(int channel, int pan) {
    std::lock_guard lock(state->mixLock);
    Slot* slot = state->find(channel);
    if (!slot) return false;
    slot->pan = std::clamp(pan, 0, 255);
    return true;
}

bool SoundSystem::setFrequency(int channel, int hertz) {
    std::lock_guard lock(state->mixLock);
    Slot* slot = state->find(channel);
    if (!slot) return false;
    slot->frequency = clampFrequency(hertz);
    return true;
}

bool SoundSystem::setPaused(int channel, bool paused) {
    std::lock_guard lock(state->mixLock);
    Slot* slot = state->find(channel);
    if (!slot) return false;
    slot->paused = paused;
    return true;
}

bool SoundSystem::stop(int channel) {
    std::lock_guard lock(state->mixLock);
    Slot* slot = state->find(channel);
    if (!slot) return false;
    state->release(*slot);
    return true;
}

bool SoundSystem::isPlaying(int channel) const {
    std::lock_guard lock(state->mixLock);
    return state->find(channel) != nullptr;
}

std::optional<ChannelState> SoundSystem::channelState(int channel) const {
    std::lock_guard lock(state->mixLock);
    const Slot* slot = state->find(channel);
    if (!slot) return std::nullopt;
    return ChannelState{slot->volume, slot->absolute, slot->pan, slot->frequency, slot->paused, slot->looping,
                        slot->stream != nullptr};
}

void SoundSystem::setEffectsVolume(int volume) {
    std::lock_guard lock(state->mixLock);
    state->effects = std::clamp(volume, 0, 255);
}

int SoundSystem::effectsVolume() const {
    std::lock_guard lock(state->mixLock);
    return state->effects;
}

// ---- streams ----

Stream* SoundSystem::openStream(const char* name, void* userData, bool loop) {
    const FileCallbacks& callbacks = state->callbacks;
    const std::string shown = name ? name : "";
    // Every one of the five callbacks must be set, or no stream is opened.
    if (!callbacks.open || !callbacks.close || !callbacks.read || !callbacks.seek || !callbacks.tell) {
        logLine("stream " + shown + " refused: no file callbacks");
        return nullptr;
    }
    // A null name is passed on as an empty string.
    void* handle = callbacks.open(userData, shown.c_str());
    if (!handle) return nullptr;
    std::string error;
    auto decoder = detail::StreamDecoder::open(callbacks, handle, error);
    if (!decoder) {
        logLine("stream " + shown + " refused: " + error);
        return nullptr;
    }
    // The ring is sized in frames with the decoder's channel count.
    auto stream = std::make_shared<Stream>(kRingFrames, decoder->channels());
    stream->rate = decoder->rate();
    stream->total = decoder->totalFrames();
    stream->loop = loop;
    stream->decoder = std::move(decoder);
    {
        // The first data comes from here, so that playing starts without a gap.
        std::lock_guard lock(stream->decoderLock);
        fillRing(*stream);
    }
    std::lock_guard lock(state->streamsLock);
    // Registered only after the first fill, so the streamer never sees a half-built stream.
    state->streams.emplace(stream.get(), stream);
    return stream.get();
}

int SoundSystem::playStream(Stream* stream) {
    auto shared = state->findStream(stream);
    if (!shared) return -1;
    std::lock_guard lock(state->mixLock);
    // A stream already playing keeps its channel and returns the same handle.
    if (state->find(shared->channel)) return shared->channel;
    const int handle = state->allocate();
    if (handle < 0) return -1;
    Slot& slot = *state->find(handle);
    slot.stream = shared;
    slot.absolute = true;
    slot.frequency = clampFrequency(shared->rate);
    slot.looping = shared->loop;
    // kOne makes the first mix pop a frame at once.
    slot.position = kOne;
    shared->channel = handle;
    return handle;
}

bool SoundSystem::stopStream(Stream* stream) {
    auto shared = state->findStream(stream);
    if (!shared) return false;
    // decoderLock comes before mixLock, the same order as closeStream and setStreamTime.
    std::lock_guard decoding(shared->decoderLock);
    {
        std::lock_guard lock(state->mixLock);
        if (Slot* slot = state->find(shared->channel)) state->release(*slot);
        shared->ring.clear();
        shared->startFrame = 0;
        shared->consumed = 0;
    }
    // The stream ends unless the rewind to frame 0 succeeded; a closed stream (null decoder)
    // always ends.
    shared->ended.store(!(shared->decoder && shared->decoder->seekFrame(0)));
    return true;
}

bool SoundSystem::closeStream(Stream* stream) {
    std::shared_ptr<Stream> shared;
    {
        std::lock_guard lock(state->streamsLock);
        auto it = state->streams.find(stream);
        if (it == state->streams.end()) return false;
        shared = std::move(it->second);
        // Erased first, so neither pumpStreams nor findStream can reach the stream any more.
        state->streams.erase(it);
    }
    std::lock_guard decoding(shared->decoderLock);
    {
        std::lock_guard lock(state->mixLock);
        if (Slot* slot = state->find(shared->channel)) state->release(*slot);
    }
    shared->decoder.reset();  // runs the close callback
    return true;
}

int SoundSystem::streamTime(Stream* stream) const {
    auto shared = state->findStream(stream);
    if (!shared) return -1;
    std::lock_guard lock(state->mixLock);
    // Frames still waiting in the ring are not counted, only those the mixer played.
    int64_t frame = shared->startFrame + int64_t(shared->consumed);
    // Wraps a looping stream back into the file's length.
    if (shared->total > 0) frame %= shared->total;
    // Split into seconds and remainder to avoid overflow. Example: frame 66150 at 44100 Hz gives 1
    // * 1000 + 22050 * 1000 / 44100 = 1500 ms.
    return int(std::min<int64_t>(frame / shared->rate * 1000 + frame % shared->rate * 1000 / shared->rate, INT_MAX));
}

bool SoundSystem::setStreamTime(Stream* stream, int milliseconds) {
    auto shared = state->findStream(stream);
    if (!shared) return false;
    std::lock_guard decoding(shared->decoderLock);
    if (!shared->decoder) return false;
    // Negative times clamp to 0. Example: 1500 ms at 44100 Hz gives frame 66150.
    int64_t frame = int64_t(std::max(milliseconds, 0)) * shared->rate / 1000;
    if (shared->total > 0) frame %= shared->total;
    // If the seek fails, the ring and position are left as they were.
    if (!shared->decoder->seekFrame(frame)) return false;
    {
        std::lock_guard lock(state->mixLock);
        shared->ring.clear();
        shared->startFrame = frame;
        shared->consumed = 0;
        state->restartStreamChannel(*shared);
    }
    // Cleared after the seek, so that fillRing resumes decoding from the new position.
    shared->ended.store(false);
    return true;
}

int SoundSystem::streamLength(Stream* stream) const {
    auto shared = state->findStream(stream);
    if (!shared || shared->total <= 0) return -1;
    const int64_t seconds = shared->total / shared->rate;
    // Seconds are capped so that multiplying by 1000 stays within int. Example: 88200 frames at
    // 44100 Hz give 2000 ms.
    return int(std::min<int64_t>(seconds, INT_MAX / 1000 - 1) * 1000 + shared->total % shared->rate * 1000 / shared->rate);
}

int SoundSystem::streamChannel(Stream* stream) const {
    auto shared = state->findStream(stream);
    if (!shared) return -1;
    std::lock_guard lock(state->mixLock);
    // Gives -1 once the stream's channel has ended or been stopped.
    return state->find(shared->channel) ? shared->channel : -1;
}

void SoundSystem::render(int16_t* out, int frames) {
    while (frames > 0) {
        const int n = std::min(frames, kBlockFrames);
        // Decodes before each block. At kMaxFrequency a 1024-frame block takes 16 * 1024 = 16384
        // frames, which fits in the 32768-frame ring.
        state->pumpStreams();
        {
            std::lock_guard lock(state->mixLock);
            state->mix(out, n);
        }
        out += 2 * n;
        frames -= n;
    }
}

}  // namespace platform::sound
