/*
 * Sizes the menu to the window, plays its music after each base showing, and opens the day browser
 * once on a tinted cover.
 */
#include "game/app/MenuScene.h"

#include "engine/core/Color.h"

MenuScene::MenuScene(QV::SceneManager* manager) : KavScene(manager) { setLuaClass("MenuScene"); }

void MenuScene::layout() { sizeToWindow(); }

void MenuScene::onShown() {
    KavScene::onShown();
    playMusic(kMusic);
}

void MenuScene::onFirstShow() {
    setCoverColor(QV::Color::fromARGB(kCoverColor));
    openNamedDialog(kDayBrowser);
}
