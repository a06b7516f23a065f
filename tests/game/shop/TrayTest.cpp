// The tray as the level uses it so far: its defaults, its image by size and visibility, and one
// queue per holder that stays where it is and never mistakes a gone holder for nobody.
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "engine/core/WeakPtr.h"
#include "engine/resources/ResourceManager.h"
#include "game/level/Object.h"
#include "game/shop/Tray.h"
#include "game/shop/TrayQueue.h"
#include "tests/game/shop/ShopTestSupport.h"

namespace {

using TrayTest = shoptest::ShopAppTest;

// A tray made but not added to the level: three slots, shown, not the main tray, clickable, cursor
// id 0, not a character and with no queues yet.
TEST_F(TrayTest, ANewTrayIsAShownClickableTrayOfThreeWithoutAHoverHand) {
    QV::SmartPtr<Tray> tray = make<Tray>("Tray", "name = 'tray'");
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->maxSize, 3);
    EXPECT_TRUE(tray->shown);
    EXPECT_FALSE(tray->mainTray);
    EXPECT_TRUE(tray->isClickable());
    EXPECT_EQ(tray->cursorHandle.getCursorId(), 0);
    EXPECT_FALSE(tray->isCharacter());
    EXPECT_TRUE(tray->getQueues().empty());

    // "maxSize" reads the field; the tray has no image before the level asks for one.
    setGlobal("tray", tray.get());
    // The field is set from C++, and Lua reads back its current value.
    tray->maxSize = 5;
    EXPECT_EQ(lua("return tray.maxSize").toNumber(), 5.0);
    EXPECT_EQ(tray->getImage(), nullptr);
}

TEST_F(TrayTest, TheImageFollowsTheSizeWhileShownAndGoesWhenHidden) {
    QV::ResourceManager* resources = app->getResourceManager();
    // The images are looked up by name, "tray" followed by the slot count and then ":gamescene";
    // the test needs images for 3 and 5.
    const boost::shared_ptr<QV::Image> three = resources->getImage("tray3:gamescene");
    const boost::shared_ptr<QV::Image> five = resources->getImage("tray5:gamescene");
    ASSERT_NE(three, nullptr);
    ASSERT_NE(five, nullptr);

    struct Step {
        const char* name;
        bool shown;
        int32_t maxSize;
        boost::shared_ptr<QV::Image> image;
    };
    // One tray through all steps: each step must replace what the one before left.
    const Step steps[] = {
        {"shown, three slots", true, 3, three},
        {"five slots", true, 5, five},
        {"hidden", false, 5, nullptr},
        {"shown again", true, 3, three},
        {"a size without an image", true, 4, nullptr},
    };
    // Unlike the first test, this tray is added to the level.
    QV::SmartPtr<Tray> tray = add<Tray>("Tray", "name = 'tray'");
    ASSERT_NE(tray, nullptr);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        tray->shown = step.shown;
        tray->maxSize = step.maxSize;
        tray->updateTrayImage();
        EXPECT_EQ(tray->getImage(), step.image);
    }
}

TEST_F(TrayTest, EachHolderHasOneQueueThatStaysAtItsAddress) {
    QV::SmartPtr<Tray> tray = make<Tray>("Tray");
    ASSERT_NE(tray, nullptr);
    QV::SmartPtr<Object> hero = add<Object>("Object", "name = 'hero'");
    ASSERT_NE(hero, nullptr);

    TrayQueue* heroQueue = tray->getQueue(hero.get());
    // A null holder gets a queue of its own, separate from the hero's.
    TrayQueue* nobodysQueue = tray->getQueue(nullptr);
    ASSERT_NE(heroQueue, nullptr);
    ASSERT_NE(nobodysQueue, nullptr);
    EXPECT_NE(heroQueue, nobodysQueue);
    EXPECT_EQ(heroQueue->getTray(), tray.get());
    EXPECT_EQ(heroQueue->getHolder(), hero.get());
    EXPECT_TRUE(heroQueue->isHeldBy(hero.get()));
    EXPECT_FALSE(heroQueue->isHeldBy(nullptr));
    EXPECT_TRUE(nobodysQueue->isForNobody());
    EXPECT_TRUE(nobodysQueue->isHeldBy(nullptr));
    // The nobody queue's auto-close duration is -1.
    EXPECT_EQ(nobodysQueue->autoCloseDuration, -1);

    // Many more holders: the list grows past its first storage, the queues stay where they were.
    std::vector<QV::SmartPtr<Object>> helpers;
    // The 40 helpers, the hero and nobody make 42 queues.
    for (int i = 0; i < 40; ++i) {
        helpers.push_back(add<Object>("Object", "name = 'helper" + std::to_string(i) + "'"));
        tray->getQueue(helpers.back().get());
    }
    EXPECT_EQ(tray->getQueues().size(), 42);
    // The same addresses as before the growth: queues are not moved when the list grows.
    EXPECT_EQ(tray->getQueue(hero.get()), heroQueue);
    EXPECT_EQ(tray->getQueue(nullptr), nobodysQueue);
    EXPECT_EQ(heroQueue->getHolder(), hero.get());
    EXPECT_EQ(tray->getQueues().size(), 42) << "asking again makes no new queue";
}

TEST_F(TrayTest, AGoneHoldersQueueIsNeitherItsNorNobodys) {
    QV::SmartPtr<Tray> tray = make<Tray>("Tray");
    QV::SmartPtr<Object> customer = add<Object>("Object", "name = 'customer'");
    ASSERT_NE(tray, nullptr);
    ASSERT_NE(customer, nullptr);
    TrayQueue* queue = tray->getQueue(customer.get());

    // The weak pointer shows that the customer is really destroyed, not just hidden.
    QV::WeakPtr<Object> watch(customer.get());
    customer->setObsolete(true);
    QV::GameNode::purgeObsolete(shop->getGameLayer());
    customer = nullptr;
    ASSERT_TRUE(watch.expired());

    // The queue outlives its holder and then reports no holder.
    EXPECT_EQ(queue->getHolder(), nullptr);
    EXPECT_FALSE(queue->isForNobody());
    EXPECT_FALSE(queue->isHeldBy(nullptr));
    // Even though the gone holder's queue reports null, asking for null makes a separate queue.
    TrayQueue* nobodys = tray->getQueue(nullptr);
    EXPECT_NE(nobodys, queue) << "nobody gets a queue of its own";
    EXPECT_TRUE(nobodys->isForNobody());
}

}  // namespace
