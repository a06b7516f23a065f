// A video's custom stream is the sound manager's music: play starts it (or resumes it when the
// music is paused), pause pauses it at once, stop closes it; the pull mixer under SDL's dummy
// driver.
#include <gtest/gtest.h>

#include "engine/video/TheoraVideo.h"
#include "tests/engine/sound/SoundManagerTestSupport.h"

namespace QV {
namespace {

class VideoStreamTest : public soundtest::SoundFixture {};

TEST_F(VideoStreamTest, TheCustomStreamFollowsTheVideo) {
    if (!SoundManager::isSoundAvailable()) GTEST_SKIP() << "no audio driver";
    write("music.ogg", ogg_fixture::musicLoop(22050, 0.5));
    auto music = stream("music.ogg");
    SmartPtr<TheoraVideo> video(new TheoraVideo());
    video->setCustomStream(music);

    video->play();
    EXPECT_EQ(manager->getCurrentStream(), music);
    frame(20);
    video->pause();
    EXPECT_TRUE(manager->isPaused()) << "at once, no fade";
    video->play();
    EXPECT_FALSE(manager->isPaused()) << "resumed";
    EXPECT_EQ(manager->getCurrentStream(), music);
    frame(20);
    video->stop();
    EXPECT_EQ(music->getHandle(), nullptr) << "stopped and closed";
}

TEST_F(VideoStreamTest, TheCustomStreamByResourceName) {
    write("music.ogg", ogg_fixture::musicLoop(22050, 0.5));
    write("list.lua", "resourceList = { { id = 'music', class = 'Stream', file = 'music.ogg', sections = 's' } }");
    resources->addResourceList(path("list.lua"));
    resources->loadResourceLists();
    TheoraVideo::registerLuaClass(&state);
    SmartPtr<TheoraVideo> video(new TheoraVideo());
    expose("v", video->getLuaTable());
    ASSERT_TRUE(resources->getStream("music"));
    exec("v.customStream = 'music'");
    EXPECT_TRUE(video->getCustomStream());
    exec("v.customStream = 'nothing'");
    EXPECT_FALSE(video->getCustomStream());
}

}  // namespace
}  // namespace QV
