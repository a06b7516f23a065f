/*
 * Holds the game's class table and registers it. Each row names a class, says whether it goes to
 * the node or the shared registry, and gives a function that makes its factory. The small
 * templates turn a class into such a maker, so a row holds only a function pointer and a new
 * factory is made at registration. registerGameFactories hands the table to registerClassRows,
 * which skips pending rows and registers the rest in table order, then installs the shop's walk.
 * Scene classes get a factory that asks for the application's scene manager each time a node is
 * made, instead of keeping one from registration.
 */
#include "game/app/GameClasses.h"

#include <boost/make_shared.hpp>

#include <array>

#include "engine/app/EngineClasses.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/saves/AbstractPlayer.h"
#include "engine/ui/SceneManager.h"
#include "engine/ui/SceneTransitionFadeBlack.h"
#include "game/app/GameScene.h"
#include "game/app/KavScene.h"
#include "game/app/MenuScene.h"
#include "game/app/SplashScene.h"
#include "game/app/StartScene.h"
#include "game/dialogs/CreditsDialog.h"
#include "game/dialogs/DialogDayBrowser.h"
#include "game/dialogs/KavDialog.h"
#include "game/dialogs/LevelDoneDialog.h"
#include "game/dialogs/MenuDialog.h"
#include "game/dialogs/NameInputDialog.h"
#include "game/dialogs/YesNoDialog.h"
#include "game/feedback/AttentionManager.h"
#include "game/feedback/HintManager.h"
#include "game/feedback/InGameFeedManager.h"
#include "game/hud/Conscience.h"
#include "game/hud/EventBar.h"
#include "game/hud/FloaterManager.h"
#include "game/hud/Focus9Slice.h"
#include "game/level/Animation.h"
#include "game/level/Area.h"
#include "game/level/CallTask.h"
#include "game/level/Event.h"
#include "game/level/EventObject.h"
#include "game/level/Grid.h"
#include "game/level/Level.h"
#include "game/level/LuaTask.h"
#include "game/level/Object.h"
#include "game/level/PlayAnimationTask.h"
#include "game/level/Room.h"
#include "game/level/SpriteExt.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/TasksAnimation.h"
#include "game/level/ThresholdSprite.h"
#include "game/level/Timer.h"
#include "game/level/TriggerSystem.h"
#include "game/level/UpdateFuncTask.h"
#include "game/level/WorkTask.h"
#include "game/progress/GameStatistics.h"
#include "game/progress/KavPlayer.h"
#include "game/progress/KavTrophyManager.h"
#include "game/shift/KavLevel.h"
#include "game/shop/Character.h"
#include "game/shop/Customer.h"
#include "game/shop/CustomerGroup.h"
#include "game/shop/CustomerTasks.h"
#include "game/shop/DirectionTask.h"
#include "game/shop/DiscardedClothQueue.h"
#include "game/shop/EntertainTask.h"
#include "game/shop/ExitAllCharactersTask.h"
#include "game/shop/ExitTask.h"
#include "game/shop/Hero.h"
#include "game/shop/IngredientButton.h"
#include "game/shop/KavCharacter.h"
#include "game/shop/LeaveQueueTask.h"
#include "game/shop/Order.h"
#include "game/shop/OrderBalloon.h"
#include "game/shop/ParallaxLayer.h"
#include "game/shop/ParallaxObject.h"
#include "game/shop/PedestrianSpawner.h"
#include "game/shop/QueueTask.h"
#include "game/shop/SewingTemplate.h"
#include "game/shop/StationaryCharacter.h"
#include "game/shop/Step.h"
#include "game/shop/Tray.h"
#include "game/shop/Vehicle.h"
#include "game/shop/WalkToTask.h"

namespace {

// A scene node built on the application's scene manager as it is when the node is made: the
// registry is filled before the manager exists, and a later "SceneManager" entry replaces it.
template <typename Node>
class SceneNodeFactory final : public QV::Factory {
public:
    // Lua class registration is left to the node class itself.
    void registerLuaClass(QV::LuaState* state) override { Node::registerLuaClass(state); }

    QV::SmartPtr<QV::GameNode> create(const QV::LuaVar& desc) override {
        // The scene manager is fetched when the node is made, not when the factory is built. A
        // manager that replaced an earlier one is therefore the one new scenes get.
        QV::SmartPtr<Node> node(new Node(QV::getApplicationSceneManager()));
        QV::LuaObject& scriptable = *node;
        // The description is applied before layout, so layout sees the fields that setup set.
        scriptable.setup(desc);
        scriptable.layout();
        // The SmartPtr<Node> converts to the SmartPtr<GameNode> the registry expects.
        return node;
    }
};

template <typename Node>
boost::shared_ptr<QV::Factory> sceneNode() {
    // Each call makes a new factory, so two rows with the same maker still register separate
    // factories.
    return boost::make_shared<SceneNodeFactory<Node>>();
}

template <typename Node>
boost::shared_ptr<QV::Factory> node() {
    // The engine's node factory built without a scene manager argument, for nodes that need none
    // from registration.
    return boost::make_shared<QV::NodeFactory<Node>>();
}

template <typename T>
boost::shared_ptr<QV::SharedFactory> shared() {
    // Shared, non-node classes use the engine's scriptable factory.
    return boost::make_shared<QV::ScriptableFactory<T>>();
}

// The profile store counts only profile factories as profile classes.
template <typename T>
boost::shared_ptr<QV::SharedFactory> profile() {
    // Only KavPlayer's row uses this, so it is the one profile class the table gives the store.
    return boost::make_shared<QV::PlayerFactory<T>>();
}

// Made with its own column and slot counts.
boost::shared_ptr<QV::Factory> orderBalloon() { return boost::make_shared<OrderBalloon::OrderBalloonFactory>(); }

// Short names for the map column, so each row stays on one line.
constexpr FactoryMap N = FactoryMap::node;
constexpr FactoryMap S = FactoryMap::shared;

// Row numbers run from 1 to 111 in table order, matching kGameClassRowCount and so the array's
// size. Node classes take rows 1 to 80 and shared classes rows 81 to 111. A row without a maker,
// such as BalloonDialog, is pending and skipped. IngredientButton (57, 58) and Object (61, 62)
// each appear twice, so each name is registered twice and the later row's factory is the one left.
// FadeBlackTransition here gets the per-node scene manager lookup, not a manager fixed at
// registration.
const std::array<GameClassRow, kGameClassRowCount> kRows{{
    // Node rows. The transition is the engine's, under the game's name for it.
    {1, "FadeBlackTransition", N, &sceneNode<QV::SceneTransitionFadeBlack>},
    {2, "BalloonDialog", N},
    {3, "BetaAcceptDialog", N},
    {4, "CastDialog", N},
    {5, "ClothDesignDialog", N},
    {6, "CreditsDialog", N, &node<CreditsDialog>},
    {7, "CrossSellDialog", N},
    {8, "KavCharacter", N, &node<KavCharacter>},
    {9, "KavDialog", N, &node<KavDialog>},
    {10, "KavScene", N, &sceneNode<KavScene>},
    {11, "DialogDayBrowser", N, &node<DialogDayBrowser>},
    {12, "DialogStayInTouch", N},
    {13, "DressDialog", N},
    {14, "EpisodeDialog", N},
    {15, "GameScene", N, &sceneNode<GameScene>},
    {16, "HintDialog", N},
    {17, "HowToPlayDialog", N},
    {18, "InspirationBarWidget", N},
    {19, "LevelDoneDialog", N, &node<LevelDoneDialog>},
    {20, "MenuDialog", N, &node<MenuDialog>},
    {21, "MenuScene", N, &sceneNode<MenuScene>},
    {22, "OptionChooseDialog", N},
    {23, "SettingsDialog", N},
    {24, "ShiftClosedDialog", N},
    {25, "SmsBalloonDialog", N},
    {26, "SplashScene", N, &sceneNode<SplashScene>},
    {27, "StartDialog", N},
    {28, "StartScene", N, &sceneNode<StartScene>},
    {29, "StoryStartDialog", N},
    {30, "SwipeSprite", N},
    {31, "TypeLabel", N},
    {32, "YesNoDialog", N, &node<YesNoDialog>},
    {33, "NameInputDialog", N, &node<NameInputDialog>},
    {34, "PlayerSelectDialog", N},
    {35, "PremiumMenuDialog", N},
    {36, "Area", N, &node<Area>},
    {37, "AttentionBar", N},
    {38, "CashRegister", N},
    {39, "Character", N, &node<Character>},
    {40, "Conscience", N, &node<Conscience>},
    {41, "Conveyor", N},
    {42, "Customer", N, &node<Customer>},
    {43, "CustomerGroup", N, &node<CustomerGroup>},
    {44, "KavLevel", N, &node<KavLevel>},
    {45, "DiscardedClothQueue", N, &node<DiscardedClothQueue>},
    {46, "EventBar", N, &node<EventBar>},
    {47, "EventObject", N, &node<EventObject>},
    {48, "FittingRoom", N},
    {49, "FloaterBase", N},
    {50, "FloaterClothesUnlock", N},
    {51, "FloaterEarnStar", N},
    {52, "FloaterEarnStarSettings", N},
    {53, "FloaterInspiration", N},
    {54, "Focus9Slice", N, &node<Focus9Slice>},
    {55, "Grid", N, &node<Grid>},
    {56, "Hero", N, &node<Hero>},
    {57, "IngredientButton", N, &node<IngredientButton>},
    {58, "IngredientButton", N, &node<IngredientButton>},
    {59, "Level", N, &node<Level>},
    {60, "Mirror", N},
    {61, "Object", N, &node<Object>},
    {62, "Object", N, &node<Object>},
    {63, "OrderBalloon", N, &orderBalloon},
    {64, "OrderingQueue", N},
    {65, "ParallaxLayer", N, &node<ParallaxLayer>},
    {66, "ParallaxObject", N, &node<ParallaxObject>},
    {67, "PedestrianSpawner", N, &node<PedestrianSpawner>},
    {68, "QueueStation", N},
    {69, "Room", N, &node<Room>},
    {70, "SewingMachine", N},
    {71, "SewingTemplate", N, &node<SewingTemplate>},
    {72, "SpriteExt", N, &node<SpriteExt>},
    {73, "Station", N},
    {74, "StationaryCharacter", N, &node<StationaryCharacter>},
    {75, "StationQueue", N},
    {76, "TaskSystem", N, &node<TaskSystem>},
    {77, "ThresholdSprite", N, &node<ThresholdSprite>},
    {78, "Tray", N, &node<Tray>},
    {79, "TriggerSystem", N, &node<TriggerSystem>},
    {80, "Vehicle", N, &node<Vehicle>},
    // Shared rows.
    {81, "Animation", S, nullptr, &shared<Animation>},
    {82, "AttentionManager", S, nullptr, &shared<AttentionManager>},
    {83, "CallTask", S, nullptr, &shared<CallTask>},
    {84, "KavPlayer", S, nullptr, &profile<KavPlayer>},
    {85, "KavTrophyManager", S, nullptr, &shared<KavTrophyManager>},
    {86, "DirectionTask", S, nullptr, &shared<DirectionTask>},
    {87, "EntertainTask", S, nullptr, &shared<EntertainTask>},
    {88, "Event", S, nullptr, &shared<Event>},
    {89, "ExitAllCharactersTask", S, nullptr, &shared<ExitAllCharactersTask>},
    {90, "ExitTask", S, nullptr, &shared<ExitTask>},
    {91, "FloaterManager", S, nullptr, &shared<FloaterManager>},
    {92, "GameStatistics", S, nullptr, &shared<GameStatistics>},
    {93, "HintManager", S, nullptr, &shared<HintManager>},
    {94, "InGameFeedManager", S, nullptr, &shared<InGameFeedManager>},
    {95, "LeaveQueueTask", S, nullptr, &shared<LeaveQueueTask>},
    {96, "LuaTask", S, nullptr, &shared<LuaTask>},
    {97, "Order", S, nullptr, &shared<Order>},
    {98, "OrderTask", S, nullptr, &shared<OrderTask>},
    {99, "PayTask", S, nullptr, &shared<PayTask>},
    {100, "PlayAnimationTask", S, nullptr, &shared<PlayAnimationTask>},
    {101, "Queue", S},
    {102, "QueuePosition", S},
    {103, "QueueTask", S, nullptr, &shared<QueueTask>},
    {104, "RequestAttentionTask", S, nullptr, &shared<RequestAttentionTask>},
    {105, "Step", S, nullptr, &shared<Step>},
    {106, "Task", S, nullptr, &shared<Task>},
    {107, "TasksAnimation", S, nullptr, &shared<TasksAnimation>},
    {108, "Timer", S, nullptr, &shared<Timer>},
    {109, "UpdateFuncTask", S, nullptr, &shared<UpdateFuncTask>},
    {110, "WalkToTask", S, nullptr, &shared<WalkToTask>},
    {111, "WorkTask", S, nullptr, &shared<WorkTask>},
}};

}  // namespace

// A span over the static table, valid for the whole run.
std::span<const GameClassRow> gameClassRows() { return kRows; }

void registerGameFactories(QV::ObjectFactory& registry) {
    // The rows are registered in table order with the engine's registry; the walk maker is
    // installed only after all of them.
    registerClassRows(registry, gameClassRows());
    // The scheduler's walks in front of tasks are the shop's walks.
    WalkToTask::installWalkMaker();
}
