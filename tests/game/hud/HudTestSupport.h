// A level with a game layer and a fade layer, which the floaters rise in.
#pragma once

#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "tests/game/level/LevelTestSupport.h"

namespace hudtest {

class FadeLayerLevelTest : public leveltest::LevelAppTest {
protected:
    void SetUp() override {
        LevelAppTest::SetUp();
        if (HasFatalFailure()) return;
        level = make("{ class = 'Level' }");
        ASSERT_NE(level, nullptr);
        level->createLayers(2);
        level->setFadeLayer(level->getLayers()[1].get());
    }
    void TearDown() override {
        level = nullptr;
        LevelAppTest::TearDown();
    }

    QV::SmartPtr<Level> level;
};

}  // namespace hudtest
