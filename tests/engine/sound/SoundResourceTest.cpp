// The sound and stream resource kinds: their entry keys, the search through the file's
// variants, and how they fail.
#include <gtest/gtest.h>

#include <boost/pointer_cast.hpp>

#include "tests/engine/sound/SoundManagerTestSupport.h"
#include "tests/platform/sound/EncodedSounds.h"

namespace {

using namespace soundtest;

class SoundResourceTest : public SoundFixture {
protected:
    // The resource list is written into the temporary folder and loaded, so its entries exist
    // before any lookup.
    void list(const std::string& entries) {
        write("list.lua", "resourceList = { " + entries + " }");
        resources->addResourceList(path("list.lua"));
        resources->loadResourceLists();
    }
    template <typename T>
    boost::shared_ptr<T> find(const std::string& name) {
        // Null when the name is unknown or the resource is of another kind.
        return boost::dynamic_pointer_cast<T>(resources->findResource(name));
    }
};

TEST_F(SoundResourceTest, SoundsFindTheirOggVariantAfterTheOthers) {
    ASSERT_TRUE(QV::SoundManager::isSoundAvailable());
    write("hit.ogg", ogg_fixture::tone(1, 44100, 4410, 441.0));
    list("{ class = 'Sound', id = 'hit', file = 'hit.ogg', sections = 's', volume = 0.5, panning = 0.25, pitch = 2 }");
    auto resource = find<QV::ResourceSound>("hit");
    ASSERT_TRUE(resource);
    // Before any load the sound's file already reads as the ".mp3" variant; after loading, with no
    // ".mp3" present, it is the ".ogg" that was found.
    EXPECT_EQ(resource->getFile(), "hit.mp3");
    EXPECT_FLOAT_EQ(resource->getVolume(), 0.5f);
    EXPECT_FLOAT_EQ(resource->getPanning(), 0.25f);
    EXPECT_FLOAT_EQ(resource->getPitch(), 2.0f);
    auto made = resources->getSound("hit");
    ASSERT_TRUE(made);
    EXPECT_EQ(resource->getFile(), "hit.ogg");
    EXPECT_EQ(resource->getError(), -1);
    EXPECT_EQ(resource->describe(), "\"hit.ogg\" Loaded.");
    EXPECT_FLOAT_EQ(made->getDefaultPitch(), 2.0f);
    // 4410 / 44100 s = 100 ms; the entry's pitch of 2 becomes the sound's default pitch.
    EXPECT_EQ(made->getDurationMs(), 100u);
    // Unloaded while a caller holds the sound: the same sound comes back.
    resource->unload();
    // Unloading while a caller holds the sound gives that same pointer back, not a new load.
    EXPECT_EQ(resources->getSound("hit"), made);
}

TEST_F(SoundResourceTest, FailuresCarryTheirErrorCodes) {
    write("both.ogg", ogg_fixture::tone(1, 44100, 4410, 441.0));
    // A sound prefers the ".mp3" variant, and fails on one the kit cannot read.
    write("both.mp3", std::string("ID3\x03\0\0\0\0\0\0 not decodable here", 30));
    write("short.ogg", std::string("OggS truncated"));
    list("{ class = 'Sound', id = 'gone', file = 'folder/gone.ogg', sections = 's' },"
         "{ class = 'Sound', id = 'both', file = 'both.ogg', sections = 's' },"
         "{ class = 'Sound', id = 'short', file = 'short.ogg', sections = 's' }");
    struct Case {
        const char* name;
        int error;
        const char* description;
    };
    // A missing file gives code 3. A file that exists but cannot be decoded gives code 0, and its
    // description shows both "Loaded." and the error.
    const Case cases[] = {
        {"gone", 3, "\"folder/gone.ogg\" Error: File not found. [3]"},
        {"both", 0, "\"both.mp3\" Loaded. Error: Unspecified. [0]"},
        {"short", 0, "\"short.ogg\" Loaded. Error: Unspecified. [0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(resources->getSound(c.name));
        auto resource = find<QV::ResourceSound>(c.name);
        ASSERT_TRUE(resource);
        EXPECT_EQ(resource->getError(), c.error);
        EXPECT_EQ(resource->describe(), c.description);
    }
}

TEST_F(SoundResourceTest, StreamsPreferTheOggVariant) {
    write("music/theme.ogg", ogg_fixture::musicLoop(44100, 0.5));
    write("music/theme.mp3", std::string("not an ogg"));
    write("music/other.mp3", std::string("not an ogg"));
    list("{ class = 'Stream', id = 'theme', file = 'music/theme.mp3', sections = 's', volume = 0.5, panning = 0.3 },"
         "{ class = 'Stream', id = 'other', file = 'music/other.ogg', sections = 's' },"
         "{ class = 'Stream', id = 'gone', file = 'music/gone.ogg', sections = 's' }");
    auto theme = resources->getStream("theme");
    ASSERT_TRUE(theme);
    // The entry names ".mp3", but for a stream the ".ogg" is tried first and exists.
    EXPECT_EQ(find<QV::ResourceStream>("theme")->getFile(), "music/theme.ogg");
    EXPECT_FLOAT_EQ(theme->baseVolume, 0.5f);
    EXPECT_FLOAT_EQ(theme->panning, 0.3f);
    ASSERT_TRUE(theme->getFile());
    // Only the ".mp3" exists: it is found, and the kit refuses it when it plays.
    auto other = resources->getStream("other");
    ASSERT_TRUE(other);
    // With no ".ogg", the stream falls back to the ".mp3" that exists.
    EXPECT_EQ(find<QV::ResourceStream>("other")->getFile(), "music/other.mp3");
    EXPECT_FALSE(resources->getStream("gone"));
    EXPECT_EQ(find<QV::ResourceStream>("gone")->getError(), 3);

    // The rest needs a device; without one the variant search alone is checked.
    if (!QV::SoundManager::isSoundAvailable()) return;
    EXPECT_TRUE(manager->startStream(theme));
    EXPECT_GT(frame(100).left, 100);
    // The ".mp3" holds text, not music, so starting it fails.
    EXPECT_FALSE(manager->startStream(other));
}

// With every variant a real file of its format (each of its own length, so that the length tells
// which one plays): a sound takes the ".mp3", a stream the ".ogg", and where only another
// variant exists, that one plays.
TEST_F(SoundResourceTest, TheVariantSearchPicksAFileOfEachFormatAndItPlays) {
    ASSERT_TRUE(QV::SoundManager::isSoundAvailable());
    using sound_test::Codec;
    auto tone = [](Codec codec, int ms) {
        // 441 × ms / 10 frames at 44100 Hz last exactly ms; for example, 300 gives 13230 frames,
        // which is 0.3 s.
        return sound_test::encodeAs(codec, ogg_fixture::sine(1, 44100, std::size_t(441 * ms / 10), 441.0), 1, 44100);
    };
    write("both.mp3", tone(Codec::mp3, 300));
    write("both.m4a", tone(Codec::m4a, 200));
    write("both.ogg", tone(Codec::oggVorbis, 100));
    write("solo.m4a", tone(Codec::m4a, 200));
    write("tune.mp3", tone(Codec::mp3, 400));
    list("{ class = 'Sound', id = 'both', file = 'both.ogg', sections = 's' },"
         "{ class = 'Sound', id = 'solo', file = 'solo.ogg', sections = 's' },"
         "{ class = 'Stream', id = 'bothMusic', file = 'both.mp3', sections = 's' },"
         "{ class = 'Stream', id = 'tune', file = 'tune.ogg', sections = 's' }");
    struct Case {
        const char* id;
        const char* file;
        int ms;
    };
    // 'both' takes the ".mp3" (300 ms) although an ".ogg" and an ".m4a" exist; 'solo' has only the
    // ".m4a" (200 ms).
    for (const Case& c : {Case{"both", "both.mp3", 300}, Case{"solo", "solo.m4a", 200}}) {
        SCOPED_TRACE(c.id);
        auto made = resources->getSound(c.id);
        ASSERT_TRUE(made);
        EXPECT_EQ(find<QV::ResourceSound>(c.id)->getFile(), c.file);
        EXPECT_EQ(find<QV::ResourceSound>(c.id)->getError(), -1);
        EXPECT_EQ(made->getDurationMs(), unsigned(c.ms));
        const int32_t channel = made->play(1, 0, 1, false);
        EXPECT_GE(channel, 0);
        EXPECT_GT(frame(50).left, 1000.0);
        kit().stop(channel);
    }
    // 'bothMusic' is named ".mp3" yet plays the 100 ms ".ogg"; 'tune' is named ".ogg" but only the
    // 400 ms ".mp3" exists.
    for (const Case& c : {Case{"bothMusic", "both.ogg", 100}, Case{"tune", "tune.mp3", 400}}) {
        SCOPED_TRACE(c.id);
        auto music = resources->getStream(c.id);
        ASSERT_TRUE(music);
        EXPECT_EQ(find<QV::ResourceStream>(c.id)->getFile(), c.file);
        ASSERT_TRUE(manager->startStream(music));
        ASSERT_NE(music->getHandle(), nullptr);
        EXPECT_EQ(kit().streamLength(music->getHandle()), c.ms);
        EXPECT_GT(frame(100).left, 100.0);
    }
}

// Releasing a section's sounds leaves its streams, other sections' own sounds and what is not
// loaded alone; a sound shared with another section goes there too, and loads again on demand.
TEST_F(SoundResourceTest, UnloadingSoundsTouchesOnlyTheLoadedSamplesOfTheSection) {
    ASSERT_TRUE(QV::SoundManager::isSoundAvailable());
    write("hit.ogg", ogg_fixture::tone(1, 44100, 4410, 441.0));
    write("theme.ogg", ogg_fixture::musicLoop(44100, 0.5));
    // 'hit' is shared by sections a and b, 'own' belongs to b alone, 'idle' to a but is never
    // loaded, and the stream 'theme' is in a.
    list("{ class = 'Sound', id = 'hit', file = 'hit.ogg', sections = 'a|b' },"
         "{ class = 'Sound', id = 'own', file = 'hit.ogg', sections = 'b' },"
         "{ class = 'Sound', id = 'idle', file = 'hit.ogg', sections = 'a' },"
         "{ class = 'Stream', id = 'theme', file = 'theme.ogg', sections = 'a' }");
    ASSERT_TRUE(resources->getSound("hit"));
    ASSERT_TRUE(resources->getSound("own"));
    ASSERT_TRUE(resources->getStream("theme"));
    auto hit = find<QV::ResourceSound>("hit");
    auto own = find<QV::ResourceSound>("own");
    auto idle = find<QV::ResourceSound>("idle");
    auto theme = find<QV::ResourceStream>("theme");
    // Only sounds are of the sound-resource kind, which is why unloading sounds leaves 'theme'
    // alone.
    EXPECT_NE(dynamic_cast<QV::iSoundResource*>(hit.get()), nullptr);
    EXPECT_EQ(dynamic_cast<QV::iSoundResource*>(theme.get()), nullptr);

    // An unknown section changes nothing.
    resources->unloadSounds("nosuch");
    EXPECT_TRUE(hit->isLoaded());
    resources->unloadSounds("a");
    EXPECT_FALSE(hit->isLoaded());
    EXPECT_FALSE(hit->getLoadedFlag());
    EXPECT_TRUE(own->isLoaded()) << "section b's own sound stays";
    EXPECT_TRUE(theme->isLoaded()) << "streams are not sounds";
    EXPECT_FALSE(idle->isLoaded());
    // The resource stays listed under its name and section after the unload, so a lookup loads it
    // again.
    EXPECT_NE(resources->findResource("hit:a"), nullptr) << "the section keeps the resource";
    EXPECT_TRUE(resources->getSound("hit")) << "and it loads again";
    EXPECT_TRUE(hit->getLoadedFlag());
}

TEST(SoundExtension, OggAndM4aBecomeMp3InTheLastComponentOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.ogg", "a.mp3"}, {"a.m4a", "a.mp3"}, {"a.wav", "a.wav"},     {"dir.ogg/a", "dir.ogg/a"},
        {"a", "a"},         {"x/a.b.ogg", "x/a.b.mp3"}, {"a.OGG", "a.OGG"}, {"ogg/a.ogg", "ogg/a.mp3"},
    };
    // Only a lowercase ".ogg" or ".m4a" at the end of the last path component changes: "a.OGG",
    // "dir.ogg/a" and "a.wav" stay as they are, and in "a.b.ogg" only the last extension changes.
    for (auto [in, out] : cases) EXPECT_EQ(QV::rewriteSoundExtension(in), out) << in;
}

}  // namespace
