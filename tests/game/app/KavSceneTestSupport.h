#pragma once
// The game scenes' tests: the work-folder application with a way to make a scene of the
// "scenes" table current, as a visit would.
#include <gtest/gtest.h>

#include "engine/ui/SceneManager.h"
#include "tests/game/app/KavAppTestSupport.h"

namespace kavtest {

class SceneVisitTest : public WorkFolderTest<> {
protected:
    // A new scene of that description made current, three frames later.
    void visit(const char* scene) {
        QV::SceneManager* scenes = app->getSceneManager();
        QV::Scene* made = scenes->addScene(scene);
        ASSERT_NE(made, nullptr) << scene;
        scenes->gotoScene(QV::SmartPtr<QV::Scene>(made));
        frames(3);
        ASSERT_EQ(scenes->getCurrentScene(), made);
    }
    QV::Scene* currentScene() { return app->getSceneManager()->getCurrentScene(); }
};

}  // namespace kavtest
