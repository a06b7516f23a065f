#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"
#include "game/app/KavScene.h"

namespace QV {
class GameNode;
class Image;
class LuaState;
class SceneManager;
}  // namespace QV

// The first scene ("splash"): up to four branding images one after another on a black
// window-sized rectangle, each with an optional "_sub.png" companion at the bottom-right; then
// the name entry "new_player" when the profile store has no profile (which answers with the
// command "new_player"), else the start scene. Registered as "SplashScene" (base "KavScene").
// Owned like every scene. Main thread only.
class SplashScene : public KavScene {
public:
    static constexpr int32_t kDefaultDisplayTime = 1700;
    static constexpr int32_t kFadeMs = 1500;
    // Screens up to this width show the small images at twice their size.
    static constexpr int kSmallScreenWidth = 1400;
    static constexpr float kSmallScreenScale = 2.0f;
    static constexpr const char* kNewPlayerDialog = "new_player";
    static constexpr const char* kNewPlayerCommand = "new_player";
    static constexpr const char* kStartScene = "start";

    // The width of the primary screen in pixels; tests hand in their own.
    using ScreenWidthQuery = int (*)();

    explicit SplashScene(QV::SceneManager* manager = nullptr);
    ~SplashScene() override;

    // ---- QV::GameNode
    // "new_player" goes on to the start scene; other commands are ignored.
    void handleCommand(const QV::utf8string& command, QV::GameNode* sender) override;
    // Once the images are done: the start scene, or the name entry when the store has no profile
    // (the start scene when that dialog cannot be made, so the program never waits on black).
    void tick(int32_t elapsedMs) override;

    // ---- QV::Scene
    // The display time from "SPLASH_DISPLAY_TIME", the image list for the screen's width, then
    // the first image.
    void onFirstShow() override;

    // The scene "start" made and asked for (no transition); once only.
    void goToStart();
    // Shows the next image of the list that can be shown; marks the splash finished when none
    // is left.
    void showNextImage();

    bool isFinished() const { return finished; }
    bool isStartPending() const { return startPending; }
    int32_t getDisplayTime() const { return displayTime; }
    float getImageScale() const { return imageScale; }
    const QV::QVVector<QV::utf8string>& getImageNames() const { return imageNames; }

    // The image of a branding file: its extension, lower-cased, is "png" or "jpg", the file is
    // in the mounted archives and loads without error. Empty otherwise.
    static boost::shared_ptr<QV::Image> loadBrandingImage(const QV::utf8string& path);

    // Null restores the system's query. Returns the query it replaces.
    static ScreenWidthQuery setScreenWidthQuery(ScreenWidthQuery query);

    // The Lua class "SplashScene" over "KavScene", in SplashSceneLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    bool finished = false;
    bool startPending = true;
    bool startTaken = false;
    int32_t displayTime = kDefaultDisplayTime;  // ms each image stays after its first fade
    QV::QVVector<QV::utf8string> imageNames;    // still to show, first entry next
    float imageScale = 1.0f;
};
