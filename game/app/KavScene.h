#pragma once
#include <cstdint>

#include "engine/core/Point.h"
#include "engine/core/iMessageListener.h"
#include "engine/core/utf8string.h"
#include "engine/ui/Scene.h"

namespace QV {
class LuaState;
class LuaVar;
class Message;
class SceneManager;
class ShareRequestMessageData;
}  // namespace QV
class YesNoDialog;

// The base of every game scene. Adds what all of them share: the sounds of every resource section
// released at each showing, the scene's cheats dropped and the scene leaving the scene manager
// when it is hidden (a scene lives for one visit), the quit question on a window-close request,
// the settings dialog on message 1029, the filling of share requests (1282) and the Lua method
// "createMessageDialog". Listens to the application's messages while shown. Registered as
// "KavScene" (base "Scene"). Owned like every scene; the scene manager is borrowed. Main thread.
class KavScene : public QV::Scene, public QV::iMessageListener {
public:
    // The dialog description and node name of the settings dialog message 1029 opens.
    static constexpr const char* kSettingsDialog = "settings";
    // The description "createMessageDialog" opens when the table names none.
    static constexpr const char* kMessageDialog = "yes_no";
    // The music change of the front scenes, in milliseconds.
    static constexpr int32_t kMusicFadeOutMs = 1000;
    static constexpr int32_t kMusicFadeInMs = 700;
    static constexpr int32_t kMusicDelayMs = 300;

    explicit KavScene(QV::SceneManager* manager = nullptr);
    // Drops the scene's cheats and leaves the application's message sender.
    ~KavScene() override;

    // ---- QV::Dialog
    // The sounds of every section unloaded (they load again on their next use), then the scene
    // listens to the application's messages.
    void onShown() override;
    // The scene's cheats dropped; the scene leaves the scene manager (obsolete, unlisted).
    void onHidden() override;

    // ---- QV::Scene
    // The quit question of the game application; true holds the window open. Without the game
    // application nothing is asked and the window may close.
    bool onCloseRequest() override;
    // The loops of the empty name stopped, the cheats dropped, the listener removed.
    void onDeactivated() override;

    // ---- QV::iMessageListener: 1029 and 1282; every other message is ignored.
    void onMessage(QV::Message* message) override;

    // The settings dialog above every scene, unless a node named "settings" is in the game tree.
    void openSettingsDialog();
    // A one-button message on this scene from a table of named fields with positional fallbacks:
    // "message"|[1], "header"|[2], "setup"|[3] (texts; "yes_no" by default), "yes"|"ok"|[4] and
    // "no"|[5] (callables, the click handlers). A named field of the wrong type falls back to its
    // position. Null when the description makes no message box.
    YesNoDialog* createMessageDialog(const QV::LuaVar& fields);

    // Fills a share request: the text " " and the address of the Lua global "facebookLikeURL"
    // with the parameters ac, g, game, game_pf, mobredir and partner.
    static void fillShareRequest(QV::ShareRequestMessageData& request);

    // The Lua class "KavScene" (base "Scene", registered first when missing), in KavSceneLua.cpp.
    static void registerLuaClass(QV::LuaState* state);
    // Registers the Lua class `name` over "KavScene", registering that first when missing; the
    // game's scene classes use it for their own classes.
    static void registerSceneClass(QV::LuaState* state, const char* name);

protected:
    // The game window's unit size; 1024 × 768 without a window.
    static QV::Point_t<float> windowUnitSize();
    // The scene's size becomes the window's unit size (no enlarging, no centring).
    void sizeToWindow();
    // The listed dialog of that name, else a new one from "dialogs", opened on this scene. Null,
    // with a log line, when the description makes none.
    QV::Dialog* openNamedDialog(const QV::utf8string& name);
    // The music stream resource of that name: the music playing fades out over 1000 ms and this
    // one fades in to full volume over 700 ms after 300 ms; one that already plays only fades
    // to full volume. A missing stream or sound manager is skipped (logged).
    static void playMusic(const QV::utf8string& streamName);
    // Drops the cheats the scene registered.
    void removeOwnCheats();
    // Stops listening to the application's messages.
    void stopListening();
};
