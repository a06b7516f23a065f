// MP3 and M4A beside Ogg Vorbis: each decodes to its length and level, streams of each loop and
// seek, the content picks the decoder whatever the file is called, and damaged, cut and noisy
// files are refused with a log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sound/Decoding.h"
#include "platform/sound/Libav.h"
#include "platform/sound/SoundSystem.h"
#include "platform/system/Log.h"
#include "tests/platform/sound/EncodedSounds.h"
#include "tests/platform/sound/SoundTestSupport.h"

namespace {

using platform::sound::Sample;
using platform::sound::SoundSystem;
using platform::sound::Stream;
using namespace sound_test;

double decibels(double level, double reference) { return 20.0 * std::log10(level / reference); }

// ---- samples ----

struct ToneCase {
    Codec codec;
    int rate;
    int channels;
};

class EncodedTones : public ::testing::TestWithParam<ToneCase> {};

// A fifth of a second of a sine at half scale, 441 Hz (882 Hz on the right of stereo files).
TEST_P(EncodedTones, DecodeToTheirLengthAndLevel) {
    const auto [codec, rate, channels] = GetParam();
    const std::size_t frames = std::size_t(rate) / 5;
    const std::vector<uint8_t> file =
        encodeAs(codec, ogg_fixture::sine(channels, rate, frames, 441.0, 0.5, 882.0), channels, rate);
    SoundSystem kit;
    Sample* sample = kit.loadSample(file.data(), file.size());
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(kit.sampleLength(sample), frames);
    EXPECT_EQ(kit.sampleFrequency(sample), rate);
    EXPECT_EQ(kit.sampleChannels(sample), channels);

    ASSERT_GE(kit.play(sample), 0);
    const Levels levels = renderLevels(kit, 4410);
    EXPECT_NEAR(decibels(levels.left, sineLevel(0.5)), 0.0, 1.0) << levels.left;
    EXPECT_NEAR(decibels(levels.right, sineLevel(0.5)), 0.0, 1.0) << levels.right;
    // A tenth of a second, whatever the file's own rate.
    EXPECT_NEAR(levels.leftCrossings, 44, 2);
    EXPECT_NEAR(levels.rightCrossings, channels == 2 ? 88 : 44, 2);
}

INSTANTIATE_TEST_SUITE_P(Formats, EncodedTones,
                         ::testing::Values(ToneCase{Codec::mp3, 44100, 1}, ToneCase{Codec::mp3, 44100, 2},
                                           ToneCase{Codec::mp3, 22050, 2}, ToneCase{Codec::mp3, 8000, 1},
                                           ToneCase{Codec::m4a, 44100, 1}, ToneCase{Codec::m4a, 44100, 2},
                                           ToneCase{Codec::m4a, 22050, 2}, ToneCase{Codec::m4a, 48000, 1}),
                         [](const auto& info) {
                             return extensionOf(info.param.codec) + "_" + std::to_string(info.param.rate) + "Hz_" +
                                    std::to_string(info.param.channels) + "ch";
                         });

TEST(EncodedSamples, LongerThanTheLimitIsRefused) {
    for (Codec codec : kCodecs) {
        SCOPED_TRACE(extensionOf(codec));
        const std::vector<uint8_t> file = encodeAs(codec, ogg_fixture::sine(1, 44100, 8820, 441.0), 1, 44100);
        platform::sys::ScopedLogCapture log;
        SoundSystem kit;
        EXPECT_EQ(kit.loadSample(file.data(), file.size(), 8819), nullptr);
        EXPECT_NE(log.text().find("longer than 8819 frames"), std::string::npos) << log.text();
        EXPECT_NE(kit.loadSample(file.data(), file.size(), 8820), nullptr);
    }
}

// ---- the decoders' seeking, against a whole decode ----

// Streams and loops rely on a seek landing on the very frame asked for: after a seek, the
// decoder gives the frames a whole decode has there (to a few steps of rounding).
TEST(EncodedSeeking, LandsOnTheFramesOfAWholeDecode) {
    const std::vector<float> music = ogg_fixture::musicLoopSamples(44100, 1.0);
    for (Codec codec : kCodecs) {
        SCOPED_TRACE(extensionOf(codec));
        MemoryFile file;
        file.bytes = encodeAs(codec, music, 2, 44100);
        std::string error;
        const auto whole = platform::sound::detail::decodeWhole(file.bytes.data(), file.bytes.size(), 1 << 20, error);
        ASSERT_TRUE(whole.has_value()) << error;
        ASSERT_EQ(whole->frames, 44100u);
        auto decoder = platform::sound::detail::StreamDecoder::open(MemoryFile::callbacks(), MemoryFile::open(&file, ""), error);
        ASSERT_TRUE(decoder) << error;
        EXPECT_EQ(decoder->totalFrames(), 44100);
        for (int64_t target : {int64_t(30000), int64_t(0), int64_t(11025), int64_t(43900), int64_t(5)}) {
            SCOPED_TRACE(target);
            ASSERT_TRUE(decoder->seekFrame(target));
            std::vector<int16_t> got(400);
            long frames = 0;
            while (frames < 200) {
                const long n = decoder->read(got.data() + frames * 2, 200 - frames);
                ASSERT_GT(n, 0);
                frames += n;
            }
            int worst = 0;
            for (std::size_t i = 0; i < got.size(); ++i) {
                worst = std::max(worst, std::abs(got[i] - whole->samples[std::size_t(target) * 2 + i]));
            }
            EXPECT_LE(worst, 8);
        }
        // From the last frames to the end, and no further.
        ASSERT_TRUE(decoder->seekFrame(44000));
        std::vector<int16_t> rest(2 * 400);
        long frames = 0;
        for (long n; (n = decoder->read(rest.data() + frames * 2, 400 - frames)) > 0;) frames += n;
        EXPECT_EQ(frames, 100);
    }
}

// ---- streams ----

class EncodedStreams : public ::testing::TestWithParam<Codec> {
protected:
    void SetUp() override {
        music.bytes = encodeAs(GetParam(), ogg_fixture::musicLoopSamples(44100, 1.0), 2, 44100);
        kit.setFileCallbacks(MemoryFile::callbacks());
    }

    MemoryFile music;
    SoundSystem kit;
};

// A second of music, four notes of a quarter second each.
TEST_P(EncodedStreams, LoopAndKeepTheirTimeWithinTheFile) {
    Stream* stream = kit.openStream("music", &music);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(kit.streamLength(stream), 1000);
    const int channel = kit.playStream(stream);
    ASSERT_GE(channel, 0);
    EXPECT_EQ(kit.channelState(channel)->frequency, 44100);
    // Three times round: every quarter second has its note, at its pitch.
    for (int quarter = 0; quarter < 12; ++quarter) {
        SCOPED_TRACE(quarter);
        const Levels levels = renderLevels(kit, 11025);
        EXPECT_GT(levels.left, 1000.0);
        EXPECT_NEAR(levels.leftCrossings, ogg_fixture::kMusicNotes[quarter % 4] / 4, 2);
    }
    EXPECT_TRUE(kit.isPlaying(channel));
    EXPECT_NEAR(kit.streamTime(stream), 0, 2);
    renderLevels(kit, 13230);
    EXPECT_NEAR(kit.streamTime(stream), 300, 2);
    EXPECT_EQ(music.badSeeks.load(), 0);
    ASSERT_TRUE(kit.closeStream(stream));
    EXPECT_EQ(music.closes.load(), 1);
}

TEST_P(EncodedStreams, SeekToEachNote) {
    Stream* stream = kit.openStream("music", &music);
    ASSERT_NE(stream, nullptr);
    kit.playStream(stream);
    for (int note : {2, 0, 3, 1}) {
        SCOPED_TRACE(note);
        // A little into the note, past its fade in.
        const int start = note * 250 + 20;
        ASSERT_TRUE(kit.setStreamTime(stream, start));
        EXPECT_EQ(kit.streamTime(stream), start);
        const Levels levels = renderLevels(kit, 4410);
        EXPECT_GT(levels.left, 1000.0);
        EXPECT_NEAR(levels.leftCrossings, ogg_fixture::kMusicNotes[note] / 10, 2);
        EXPECT_NEAR(kit.streamTime(stream), start + 100, 2);
    }
    // Stopping goes back to the start.
    ASSERT_TRUE(kit.stopStream(stream));
    EXPECT_EQ(kit.streamTime(stream), 0);
    kit.playStream(stream);
    EXPECT_NEAR(renderLevels(kit, 4410).leftCrossings, ogg_fixture::kMusicNotes[0] / 10, 2);
    kit.closeStream(stream);
}

INSTANTIATE_TEST_SUITE_P(Formats, EncodedStreams, ::testing::Values(Codec::mp3, Codec::m4a),
                         [](const auto& info) { return extensionOf(info.param); });

// The file's name says nothing: a ".mp3" holding Ogg plays as Ogg, and so on round.
TEST(EncodedStreams, TheContentPicksTheDecoderNotTheName) {
    const std::vector<float> music = ogg_fixture::musicLoopSamples(44100, 0.5);
    SoundSystem kit;
    kit.setFileCallbacks(MemoryFile::callbacks());
    for (Codec codec : kCodecs) {
        for (Codec named : kCodecs) {
            if (named == codec) continue;
            const std::string name = "music." + extensionOf(named);
            SCOPED_TRACE(extensionOf(codec) + " data in " + name);
            MemoryFile file;
            file.bytes = encodeAs(codec, music, 2, 44100);
            Stream* stream = kit.openStream(name.c_str(), &file);
            ASSERT_NE(stream, nullptr);
            EXPECT_EQ(kit.streamLength(stream), 500);
            kit.playStream(stream);
            EXPECT_GT(renderLevels(kit, 4410).left, 1000.0);
            kit.closeStream(stream);
            EXPECT_EQ(file.closes.load(), 1);

            // And the same bytes as a sample.
            Sample* sample = kit.loadSample(file.bytes.data(), file.bytes.size());
            ASSERT_NE(sample, nullptr);
            EXPECT_EQ(kit.sampleLength(sample), 22050u);
            kit.freeSample(sample);
        }
    }
}

// ---- refusals ----

// Where the MP3 frames start (after the ID3v2 tag), for MPEG-1 Layer III files as the fixture
// writes them.
std::vector<std::size_t> mp3FrameStarts(const std::vector<uint8_t>& file) {
    static const int kKilobits[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kRates[3] = {44100, 48000, 32000};
    std::size_t at = 0;
    if (file.size() >= 10 && file[0] == 'I' && file[1] == 'D' && file[2] == '3') {
        at = 10 + (std::size_t(file[6]) << 21 | std::size_t(file[7]) << 14 | std::size_t(file[8]) << 7 | file[9]);
    }
    std::vector<std::size_t> starts;
    while (at + 4 <= file.size() && file[at] == 0xFF && (file[at + 1] & 0xFE) == 0xFA) {
        starts.push_back(at);
        const int bitrate = kKilobits[file[at + 2] >> 4] * 1000;
        const int rate = kRates[(file[at + 2] >> 2) & 3];
        at += std::size_t(144 * bitrate / rate + ((file[at + 2] >> 1) & 1));
    }
    return starts;
}

struct BrokenCase {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> cut(const std::vector<uint8_t>& bytes, std::size_t size) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(size, bytes.size())));
}

std::vector<uint8_t> noise(std::size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = uint8_t(seed >> 24);
    }
    return bytes;
}

std::vector<uint8_t> joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An Ogg Vorbis file whose identification header claims another sample rate (its first page's
// checksum made right again), so that only the kit's own bound stands in the way.
std::vector<uint8_t> oggClaimingRate(uint32_t rate) {
    std::vector<uint8_t> file = ogg_fixture::tone(1, 44100, 4410, 441.0);
    const std::size_t headerBytes = 27 + file[26];  // the fixed header and its segment table
    const std::size_t at = headerBytes + 12;         // packet type, "vorbis", version, channels
    for (int i = 0; i < 4; ++i) file[at + std::size_t(i)] = uint8_t(rate >> (8 * i));
    ogg_page page{file.data(), long(headerBytes), file.data() + headerBytes, long(file[27])};
    ogg_page_checksum_set(&page);
    return file;
}

std::vector<BrokenCase> brokenFiles() {
    const std::vector<float> tone = ogg_fixture::sine(1, 44100, 22050, 441.0);
    const std::vector<uint8_t> mp3 = av_fixture::mp3(tone, 1, 44100);
    const std::vector<uint8_t> stereoMp3 = av_fixture::mp3(ogg_fixture::sine(2, 44100, 4410, 441.0), 2, 44100);
    const std::vector<uint8_t> m4a = av_fixture::m4a(tone, 1, 44100);
    const std::vector<uint8_t> m4aIndexFirst = av_fixture::m4a(tone, 1, 44100, true);
    const std::vector<std::size_t> frames = mp3FrameStarts(mp3);
    const std::vector<std::size_t> stereoFrames = mp3FrameStarts(stereoMp3);
    EXPECT_GT(frames.size(), 10u);
    EXPECT_GT(stereoFrames.size(), 2u);
    if (frames.size() < 10 || stereoFrames.size() < 2) return {};

    std::vector<BrokenCase> cases;
    cases.push_back({"noise", noise(6000, 7)});
    cases.push_back({"noise after an ID3 tag", joined({'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0}, noise(6000, 8))});
    cases.push_back({"noise after a frame header", joined(cut(mp3, frames[1] + 4), noise(6000, 9))});
    cases.push_back({"an ID3 tag claiming 256 MB", joined({'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}, cut(mp3, 400))});
    cases.push_back({"an ID3 tag alone", cut(mp3, frames[0])});
    cases.push_back({"mp3 cut inside a frame", cut(mp3, frames[frames.size() / 2] + 100)});
    cases.push_back({"mp3 without its last byte", cut(mp3, mp3.size() - 1)});
    // Whole frames, but fewer than the LAME tag announces.
    cases.push_back({"mp3 cut between frames", cut(mp3, frames[frames.size() - 3])});
    std::vector<uint8_t> stray = mp3;
    stray.insert(stray.begin() + std::ptrdiff_t(frames[frames.size() / 2]), {'x', 'y', 'z'});
    cases.push_back({"stray bytes between mp3 frames", stray});
    // Mono frames, then stereo ones.
    cases.push_back({"mp3 frames changing format",
                     joined(mp3, std::vector<uint8_t>(stereoMp3.begin() + std::ptrdiff_t(stereoFrames[1]), stereoMp3.end()))});
    const std::size_t ftyp = std::size_t(m4a[0]) << 24 | std::size_t(m4a[1]) << 16 | std::size_t(m4a[2]) << 8 | m4a[3];
    cases.push_back({"ftyp box alone", cut(m4a, ftyp)});
    cases.push_back({"noise after an ftyp box", joined(cut(m4a, ftyp), noise(6000, 10))});
    // Whole boxes (8 + 6,000 bytes), so that the demuxer reads the noise.
    std::vector<uint8_t> noisyIndex = joined(cut(m4a, ftyp), {0, 0, 0x17, 0x78, 'm', 'o', 'o', 'v'});
    cases.push_back({"noise in an index box", joined(noisyIndex, noise(6000, 11))});
    // The index comes last: any cut loses it.
    cases.push_back({"m4a cut in the middle", cut(m4a, m4a.size() / 2)});
    cases.push_back({"m4a without its last byte", cut(m4a, m4a.size() - 1)});
    // The index comes first and names audio past the cut.
    cases.push_back({"m4a with its index first, cut in the audio", cut(m4aIndexFirst, m4aIndexFirst.size() * 3 / 4)});
    cases.push_back({"ogg claiming 800 kHz", oggClaimingRate(800000)});
    cases.push_back({"m4a of three channels", av_fixture::m4a(ogg_fixture::sine(3, 44100, 4410, 441.0), 3, 44100)});
    return cases;
}

TEST(EncodedRefusals, DamagedFilesAreRefusedAsSamplesAndAsStreams) {
    for (const BrokenCase& broken : brokenFiles()) {
        SCOPED_TRACE(broken.name);
        platform::sys::ScopedLogCapture log;
        SoundSystem kit;
        EXPECT_EQ(kit.loadSample(broken.bytes.data(), broken.bytes.size()), nullptr);
        EXPECT_NE(log.text().find("sample refused"), std::string::npos) << log.text();

        MemoryFile file;
        file.bytes = broken.bytes;
        kit.setFileCallbacks(MemoryFile::callbacks());
        EXPECT_EQ(kit.openStream(broken.name.c_str(), &file), nullptr);
        EXPECT_EQ(file.closes.load(), 1);
        EXPECT_NE(log.text().find("stream " + broken.name + " refused"), std::string::npos) << log.text();
    }
}

// ---- FFmpeg missing at run time ----

// The process's FFmpeg replaced by the names given for the test's length, then put back.
class ScopedLibavNames {
public:
    explicit ScopedLibavNames(const platform::sound::detail::LibavNames& names)
        : previous(platform::sound::detail::setLibavNames(names)) {}
    ~ScopedLibavNames() { platform::sound::detail::setLibavNames(previous); }
    ScopedLibavNames(const ScopedLibavNames&) = delete;
    ScopedLibavNames& operator=(const ScopedLibavNames&) = delete;

private:
    platform::sound::detail::LibavNames previous;
};

struct MissingCase {
    const char* name;
    platform::sound::detail::LibavNames names;
    const char* reason;  // what the refusal must name
};

// FFmpeg is loaded when the first M4A opens. Without it, each M4A is refused with the reason
// logged, as a damaged file is, and nothing else changes: Ogg and MP3 play on, and an M4A plays
// again once the libraries can be loaded.
TEST(M4aWithoutFfmpeg, EachM4aIsRefusedWithTheReasonWhileOtherFormatsPlay) {
    const platform::sound::detail::LibavNames real = platform::sound::detail::defaultLibavNames();
    const MissingCase cases[] = {
        {"libavutil missing", {"libavutil.so.0-not-installed", real.codec, real.format}, "libavutil.so.0-not-installed"},
        {"libavcodec missing", {real.util, "libavcodec.so.0-not-installed", real.format}, "libavcodec.so.0-not-installed"},
        {"libavformat missing", {real.util, real.codec, "libavformat.so.0-not-installed"}, "libavformat.so.0-not-installed"},
        // A library of another name in its place: the first entry point it lacks is named.
        {"an entry point missing", {real.util, real.util, real.format}, "lacks avcodec_find_decoder_by_name"},
    };
    const std::vector<float> tone = ogg_fixture::sine(1, 44100, 4410, 441.0);
    const std::vector<uint8_t> m4a = av_fixture::m4a(tone, 1, 44100);
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLibavNames missing(c.names);
        platform::sys::ScopedLogCapture log;
        SoundSystem kit;
        // Twice: the first refusal is not the only one logged.
        for (int attempt = 0; attempt < 2; ++attempt) {
            log.clear();
            EXPECT_EQ(kit.loadSample(m4a.data(), m4a.size()), nullptr);
            EXPECT_NE(log.text().find("sample refused"), std::string::npos) << log.text();
            EXPECT_NE(log.text().find(c.reason), std::string::npos) << log.text();
        }
        MemoryFile file;
        file.bytes = m4a;
        kit.setFileCallbacks(MemoryFile::callbacks());
        EXPECT_EQ(kit.openStream("tune.m4a", &file), nullptr);
        EXPECT_EQ(file.closes.load(), 1);
        EXPECT_NE(log.text().find("stream tune.m4a refused"), std::string::npos) << log.text();
        for (Codec other : {Codec::oggVorbis, Codec::mp3}) {
            const std::vector<uint8_t> bytes = encodeAs(other, tone, 1, 44100);
            EXPECT_NE(kit.loadSample(bytes.data(), bytes.size()), nullptr) << extensionOf(other);
        }
    }
    SoundSystem kit;
    EXPECT_NE(kit.loadSample(m4a.data(), m4a.size()), nullptr);
}

}  // namespace
