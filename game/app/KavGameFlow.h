#pragma once
#include "game/dialogs/GameFlow.h"

class KavApp;

// The game flow the dialogs call up into: the application's quit question and web pages, and the
// in-level scene's ways out (a shift again through "ingameTransition", the "menu" scene through
// "defaultTransition"). Holds its application borrowed. Main thread only.
class KavGameFlow : public iGameFlow {
public:
    explicit KavGameFlow(KavApp& app) : app(app) {}

    // restartLevel with the current profile's episode and effective shift (the shift index rule).
    void retryShift(QV::Scene* scene) override;
    // "defaultTransition", then a new "menu" scene as the pending scene.
    void returnToMenu(QV::Scene* scene) override;
    // Selects (episode, shift, 1) on the current profile and saves the profiles, closes the
    // scene's dialogs, then "ingameTransition" and a new "game" scene as the pending scene.
    void restartLevel(QV::Scene* scene, int episode, int shift) override;
    void showQuitMessage() override;
    void openURLFromSetting(const QV::utf8string& globalName) override;

    KavApp& getApp() const { return app; }

private:
    KavApp& app;
};

// Installs a flow over the application for the dialogs (replacing any earlier one). Called when
// the application is made.
void installGameFlow(KavApp& app);
// Uninstalls the flow when it is this application's. Called when the application goes.
void uninstallGameFlow(KavApp& app);
