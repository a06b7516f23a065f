#pragma once

struct Hint;

// What the hint manager asks of the hint display above it: whether hints run where the player
// is, and showing and hiding one request. The display installs its implementation, so the
// manager never includes or links upwards. Main thread only.
class iHintPresenter {
public:
    virtual ~iHintPresenter() = default;
    // Whether hints are on here (the player's setting, the level, the tutorial).
    virtual bool areHintsEnabled() const = 0;
    // Shows the request as a dialog or an arrow.
    virtual void showHint(Hint& hint) = 0;
    // Takes a shown request off the screen.
    virtual void hideHint(Hint& hint) = 0;

protected:
    iHintPresenter() = default;
    iHintPresenter(const iHintPresenter&) = default;
    iHintPresenter& operator=(const iHintPresenter&) = default;
};

// The installed presenter; borrowed, it must stay alive until it is uninstalled with null. Null
// when none is installed: the manager then refuses requests and shows nothing.
void setHintPresenter(iHintPresenter* presenter);
iHintPresenter* getHintPresenter();
