/*
 * Sizes the start screen to the window, plays the theme song after each base showing, and on first
 * show covers it black and opens the start dialog.
 */
#include "game/app/StartScene.h"

#include "engine/core/Color.h"

StartScene::StartScene(QV::SceneManager* manager) : KavScene(manager) { setLuaClass("StartScene"); }

void StartScene::layout() { sizeToWindow(); }

void StartScene::onShown() {
    KavScene::onShown();
    playMusic(kMusic);
}

void StartScene::onFirstShow() {
    setCoverColor(QV::Color::fromRGB(0.0f, 0.0f, 0.0f));
    openStartDialog();
}

void StartScene::openStartDialog() { openNamedDialog(kStartDialog); }
