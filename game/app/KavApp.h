#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/app/Application.h"
#include "engine/core/QVVector.h"

// The game's application: where the application script lies, the game's classes, the platform
// globals, the developer-entry filter, default volumes for new settings, the current profile's
// activation once the task manager exists, the first scene ("splash"), the launch report, the
// quit question, web addresses opened from Lua globals and the orderly end (scenes hidden,
// profiles saved, then the engine's release). One exists while the program runs, made and
// destroyed by runApplication. Main thread only.
class KavApp : public QV::Application {
public:
    static constexpr const char* kScriptPath = "script/Application.lua";
    static constexpr const char* kBuildType = "boutique-linux";
    static constexpr const char* kEditionName = "premium";
    static constexpr const char* kFirstScene = "splash";
    static constexpr const char* kQuitQuestion = "QUESTION_QUIT";
    static constexpr const char* kQuitHeader = "QUIT_HEADER";
    // A quit request this long after the question was asked, while it is still open, closes it
    // and quits.
    static constexpr uint64_t kQuitQuestionPatienceMs = 3000;

    // Milliseconds of a monotonic clock; tests hand in their own.
    using Clock = std::function<uint64_t()>;
    // Opens a web address for the window; true when a browser started. Tests record instead.
    using UrlLauncher = std::function<bool(QV::GameWindow* window, const QV::utf8string& address)>;

    explicit KavApp(const QV::utf8string& scriptPath = kScriptPath);
    // Hides what scenes remain, saves what profiles remain and releases the components, for an
    // application destroyed without its normal end.
    ~KavApp() override;

    // The edition reported with the session; this build is the full game.
    QV::utf8string getEditionName() override;

    // ---- QV::Application
    // "isWindows" and "isWin32" (the content was written for that platform and tests these
    // globals), then the engine's functions and start-up scripts.
    void registerLuaFunctions() override;
    // The engine's classes, then the game's rows (registerGameFactories), then the profile class.
    void registerClasses() override;
    // Entries whose "onlyDev" is truthy are for developer builds only.
    bool acceptsEntry(const QV::LuaVar& table) override;
    QV::utf8string getBuildType() override;
    // QV.showQuitMessage, QV.getMouseCursorPos and QV.getShiftFiles; the scene "splash" as the
    // pending scene (a start that cannot make it is logged and ends through the normal quit);
    // the launch event "OSType".
    void onInitialized() override;
    // After a start that could not make its first scene: quits before the first frame, so the
    // shutdown's saves still run.
    void mainLoop() override;
    // The engine's settings with the volumes of the Lua globals "defaultMusicVolume" and
    // "defaultSoundVolume" (0 when not numbers); saved values replace them when they load.
    void createSettings(const QV::LuaVar& entry) override;
    // The engine's task manager; then the current profile, if any, is activated.
    void createTaskManager(const QV::LuaVar& entry) override;
    // The scenes hidden, the profiles saved (final save), then the engine's release.
    void releaseComponents() override;

    // ---- The game's services
    // The quit question: quits at once without a current scene; asks "QUESTION_QUIT" on the
    // current scene (yes quits, no closes it); a repeated request more than
    // kQuitQuestionPatienceMs after it was asked, with the question still open, closes it and
    // quits; an earlier one does nothing.
    void showQuitMessage();
    // Opens the web address held by the Lua global of that name, "%LANG%", "%BRANDNAME%" and
    // "%PLATFORM%" replaced by their percent-encoded values. Only absolute http(s) addresses are
    // opened; an empty or other address is logged and not opened.
    void openURLFromSetting(const QV::utf8string& globalName);
    // The files of a folder below the working folder whose names begin with prefix, as
    // folder + "/" + name in the order the file system gives them (bare names for an empty
    // folder). A folder that is absolute or climbs with ".." is refused with a log line; a
    // folder that cannot be read gives nothing.
    static QV::QVVector<QV::utf8string> shiftFiles(const QV::utf8string& prefix, const QV::utf8string& folder);
    // The brand name of the distribution: the studio's name.
    static QV::utf8string brandName();

    // Whether start-up could not make the first scene (runApplication then answers 1).
    bool startFailed() const { return firstSceneFailed; }
    uint64_t getQuitQuestionDeadline() const { return quitQuestionDeadline; }
    // Null restores the system's clock and browser.
    void setClock(Clock value);
    void setUrlLauncher(UrlLauncher value);

private:
    // Binds the game's functions of the table "QV" (in KavAppLua.cpp).
    void bindGameFunctions();
    // Makes "splash" the pending scene; false when no scene could be made.
    bool showFirstScene();
    // Hides the scenes and saves the profiles, whatever of both exists.
    void hideScenesAndSave();

    uint64_t quitQuestionDeadline = 0;
    bool firstSceneFailed = false;
    Clock clock;
    UrlLauncher urlLauncher;
};

// Makes the application (a KavApp, or what make returns), runs it and destroys it. 0 after a
// normal end, 1 when start-up could not make the first scene or another application lives
// already (which is left alone).
int runApplication(const std::function<std::unique_ptr<KavApp>()>& make = {});
