/*
 * Runs the opening sequence. On first show it reads the display time from Lua, builds up to four
 * branding image paths chosen by screen width, and shows them one at a time. Each image, with an
 * optional companion, fades in, waits, fades out and is removed by a chain of modifiers whose last
 * step calls showNextImage again, until the list is used up and the scene is marked finished. tick
 * then waits for finished and once sends the game to the start scene, or to the name entry when no
 * profile exists; the entry's command and goToStart's flag keep the start to one.
 */
#include "game/app/SplashScene.h"

#include <boost/make_shared.hpp>

#include "engine/app/Application.h"
#include "engine/core/Platform.h"
#include "engine/core/WeakPtr.h"
#include "engine/files/ArchiveManager.h"
#include "engine/files/FileSystem.h"
#include "engine/files/OpenFile.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierOneShot.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/saves/PlayerManager.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/SceneManager.h"
#include "game/dialogs/GameDialogSupport.h"
#include "game/progress/KavPlayer.h"

namespace {

// Test override for the screen width; while null the platform's value is used.
SplashScene::ScreenWidthQuery gScreenWidth = nullptr;

int screenWidth() { return gScreenWidth ? gScreenWidth() : QV::getScreenWidth(); }

// The extension after the last dot of the last path component, lower-cased; empty without one.
std::string lowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "a.b/c" has no extension, while
    // "x/photo.JPG" gives "jpg".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) {
        // Only ASCII capitals are lowered; other bytes pass unchanged.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

bool dataFileExists(const QV::utf8string& path) {
    // With an archive manager only the archives are asked; a loose file is then not looked at.
    if (QV::ArchiveManager* archives = QV::getArchiveManager()) return archives->exists(path);
    return QV::openFile(path) != nullptr;
}

// The image of a file that exists and loads without error; empty otherwise.
boost::shared_ptr<QV::Image> loadImageFile(const QV::utf8string& path) {
    if (!dataFileExists(path)) return {};
    auto resource = boost::make_shared<QV::ResourceImage>(QV::getApplicationRenderer(), path, 1, 1);
    QV::ResourceManager* manager = QV::getApplicationResourceManager();
    if (manager) {
        // Loaded through the resource manager when there is one, else directly with a null
        // argument.
        manager->loadResource(resource);
    } else {
        resource->load(nullptr);
    }
    // Any load error gives an empty image, so the caller moves on to the next path.
    if (resource->getError() != QV::ResourceObject::kErrorNone) return {};
    return resource->lockImage();
}

// The path without its extension, followed by "_sub.png".
QV::utf8string companionPath(const QV::utf8string& path) { return QV::removeExtension(path) + "_sub.png"; }

boost::shared_ptr<QV::ModifierAlpha> fade(QV::Sprite* sprite, float alpha) {
    // Every fade is linear, takes kFadeMs (1500 ms) and ends at the given alpha.
    return QV::ModifierAlpha::create(sprite, alpha, SplashScene::kFadeMs, false, QV::FractionFunctionPair::linear());
}

}  // namespace

SplashScene::SplashScene(QV::SceneManager* manager) : KavScene(manager) {
    setLuaClass("SplashScene");
    // Sized once here to the window's unit size at construction.
    sizeToWindow();
    // Drawn as a plain black rectangle behind the images.
    drawStyle = kDrawColor;
    setColorRGB(QV::Color::fromRGB(0.0f, 0.0f, 0.0f));
}

SplashScene::~SplashScene() = default;

SplashScene::ScreenWidthQuery SplashScene::setScreenWidthQuery(ScreenWidthQuery query) {
    ScreenWidthQuery previous = gScreenWidth;
    gScreenWidth = query;
    // Returning the previous query lets a test restore it afterwards.
    return previous;
}

boost::shared_ptr<QV::Image> SplashScene::loadBrandingImage(const QV::utf8string& path) {
    const std::string extension = lowerExtension(path.str());
    // Any other extension, or none, is rejected before the file is looked for.
    if (extension != "png" && extension != "jpg") return {};
    return loadImageFile(path);
}

void SplashScene::onFirstShow() {
    QV::Application* app = QV::Application::instance();
    QV::LuaState* lua = app ? app->getLuaState() : nullptr;
    if (lua && lua->isOpen()) {
        QV::LuaVar time = lua->getGlobals().getField("SPLASH_DISPLAY_TIME");
        // A numeric Lua global replaces the 1700 ms default; a missing or non-numeric one, or a
        // closed Lua state, keeps it.
        if (time.isNumber()) displayTime = QV::luaNumberToInteger<int32_t>(time.toNumber());
    }
    // The limit is inclusive: a 1280-pixel screen gets "branding/branding1_1024.jpg" to
    // "branding4_1024.jpg" at scale 2, a 1920-pixel one "branding1.jpg" to "branding4.jpg" at
    // scale 1.
    const bool small = screenWidth() <= kSmallScreenWidth;
    imageNames = QV::QVVector<QV::utf8string>();
    for (int i = 1; i <= 4; ++i) {
        const std::string number = std::to_string(i);
        imageNames.push_back(QV::utf8string("branding/branding" + number + (small ? "_1024.jpg" : ".jpg")));
    }
    imageScale = small ? kSmallScreenScale : 1.0f;
    showNextImage();
}

void SplashScene::showNextImage() {
    boost::shared_ptr<QV::Image> image;
    boost::shared_ptr<QV::Image> companion;
    // Paths that fail to load are dropped one by one; the loop stops at the first image that loads
    // or when the list is empty.
    while (!image && !imageNames.empty()) {
        const QV::utf8string path = imageNames.front();
        imageNames.erase(imageNames.begin());
        image = loadBrandingImage(path);
        // A companion is looked for only once its main image has loaded; a missing one is not an
        // error.
        if (image) companion = loadImageFile(companionPath(path));
    }
    boost::shared_ptr<QV::ModifierGroup> group = QV::addSceneAnimation(this, QV::utf8string());
    // With no image left, or no animation group, the splash counts as finished and tick may move
    // on.
    if (!image || !group) {
        finished = true;
        return;
    }
    // Cleared for each image so tick keeps waiting while a sequence runs.
    finished = false;

    // The images are placed around the window's centre; the companion sits at its bottom-right.
    const QV::Point_t<float> unit = windowUnitSize();
    QV::SmartPtr<QV::Sprite> container(new QV::Sprite(unit.x * 0.5f, unit.y * 0.5f));
    addComponent(container, false);
    QV::SmartPtr<QV::Sprite> main(new QV::Sprite(0.0f, 0.0f, image));
    main->setAnchorKind(4);
    main->setPosition(0.0f, 0.0f);
    main->setScale(imageScale);
    main->setAlpha(1.0f);
    container->addChildShared(main);
    QV::SmartPtr<QV::Sprite> sub;
    if (companion) {
        const QV::Point_t<float> scale = getScale();
        // The position is divided by the scene's scale; with a 1024 × 768 unit and scale 2 the
        // companion sits 256, 192 from the centre.
        sub = new QV::Sprite(unit.x * 0.5f / scale.x, unit.y * 0.5f / scale.y, companion);
        sub->setAnchorKind(8);
        sub->setName("sub");
        sub->setScale(imageScale);
        container->addChildShared(sub);
    }

    QV::ModifierPtr fadeIn = group->add(fade(main.get(), 1.0f));
    // The companion fades alongside the main image, so both reach full alpha together.
    if (sub) fadeIn->also(fade(sub.get(), 1.0f));
    // Each step starts when the previous one ends: fade in 1500 ms, wait displayTime, fade out
    // 1500 ms, so with the defaults one image takes 4700 ms.
    QV::ModifierPtr wait = fadeIn->atEnd(QV::ModifierDelay::create(displayTime));
    QV::ModifierPtr fadeOut = wait->atEnd(fade(main.get(), 0.0f));
    if (sub) fadeOut->also(fade(sub.get(), 0.0f));
    // The container with both sprites is marked obsolete after the fade-out, before the next image
    // is chosen.
    QV::ModifierPtr gone = fadeOut->atEnd(QV::ModifierObsolete::create(container.get()));
    // Weak: the step belongs to this scene's animations, but never reaches a scene being torn down.
    QV::WeakPtr<SplashScene> self(this);
    gone->atEnd(QV::makeModifierFunction(this, [self] {
        QV::SmartPtr<SplashScene> alive = self.lock();
        // Starting the next image from the last step keeps the images strictly one after another;
        // a released scene ends the chain.
        if (alive) alive->showNextImage();
    }));
}

void SplashScene::tick(int32_t) {
    // Acts at most once after the images end, since startPending is cleared before either branch.
    if (!finished || !startPending) return;
    startPending = false;
    QV::PlayerManager* players = KavPlayer::store();
    // Without a profile store, or with at least one profile, the name entry is skipped.
    if (!players || !players->players.empty()) {
        goToStart();
        return;
    }
    // The name entry answers with kNewPlayerCommand, which handleCommand turns into goToStart.
    if (!openNamedDialog(kNewPlayerDialog)) {
        QV::log("SplashScene: without the name entry the game goes on to the start scene\n");
        goToStart();
    }
}

void SplashScene::handleCommand(const QV::utf8string& command, QV::GameNode*) {
    if (command == kNewPlayerCommand) goToStart();
}

void SplashScene::goToStart() {
    // The name entry may answer more than once, and the images may still run: one start only.
    startPending = false;
    // startTaken turns every call after the first into a no-op, whether it comes from tick or from
    // the command.
    if (startTaken) return;
    startTaken = true;
    // An empty transition name is passed, and the splash's own scene manager is used.
    dialogs::goToScene(kStartScene, QV::utf8string(), getSceneManager());
}
