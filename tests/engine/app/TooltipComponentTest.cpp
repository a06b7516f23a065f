// The component "Tooltip": made through the factory that "GameTree" registers, with its entry as
// the description; wired after the input handler and first among its global listeners; its box
// let go before the tree when the components are released.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/Application.h"
#include "engine/app/TaskManager.h"
#include "engine/input/InputHandler.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/scene/GameTree.h"
#include "engine/ui/Tooltip.h"
#include "platform/system/Log.h"
#include "tests/engine/app/ApplicationTestSupport.h"

namespace QV {
namespace {

using apptest::ProbeApp;
using TooltipComponentTest = apptest::WorkFolderTest;

TEST_F(TooltipComponentTest, MadeFromItsEntryAndWiredAfterTheInputHandler) {
    ProbeApp& probe = startWith(
        "{ name = 'GameTree' }, { name = 'TaskManager' }, { name = 'InputHandler' }, "
        "{ name = 'Tooltip', showDelay = 250, renderer = { class = 'Sprite', name = 'tipBox' } }");
    Tooltip* tip = probe.getTooltip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->getShowDelay(), 250);
    EXPECT_EQ(tip->getRemoveDelay(), 10000);
    EXPECT_EQ(tip->getRoot(), probe.getGameTree());
    SmartPtr<Sprite> box = tip->getRenderer();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getName(), "tipBox");

    ASSERT_NE(probe.getTaskManager(), nullptr);
    std::string tasks;
    for (const auto& task : probe.getTaskManager()->getTasks()) tasks += task->getName().str() + " ";
    EXPECT_EQ(tasks, "InputHandler Tooltip UpdateTask PurgeTask ");
    ASSERT_NE(probe.getInputHandler(), nullptr);
    const auto& listeners = probe.getInputHandler()->getGlobalListeners();
    ASSERT_FALSE(listeners.empty());
    EXPECT_EQ(listeners[0], static_cast<iInputListener*>(tip));

    // The task's start hangs the box, hidden, last under the tree.
    probe.getTaskManager()->updateTasks(16);
    EXPECT_EQ(box->getParent(), probe.getGameTree());
    EXPECT_FALSE(box->isVisible());

    probe.releaseComponents();
    EXPECT_EQ(probe.getTooltip(), nullptr);
    EXPECT_TRUE(box->isObsolete());
    EXPECT_EQ(box->getParent(), nullptr) << "released with the tree";
}

TEST_F(TooltipComponentTest, WithoutTheTreeFirstThereIsNone) {
    platform::sys::ScopedLogCapture log;
    ProbeApp& probe = startWith("{ name = 'Tooltip' }, { name = 'GameTree' }, { name = 'TaskManager' }");
    EXPECT_EQ(probe.getTooltip(), nullptr);
    EXPECT_NE(log.text().find("\"Tooltip\" before \"GameTree\""), std::string::npos) << log.text();
    EXPECT_TRUE(probe.isRunning());
}

}  // namespace
}  // namespace QV
