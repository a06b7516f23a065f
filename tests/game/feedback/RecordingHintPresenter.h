#pragma once
// A hint presenter for tests: installed while it lives, it lets hints run (unless switched off)
// and records each show and hide as "show:<id>" / "hide:<id>", one space apart.
#include <string>

#include "game/feedback/HintManager.h"
#include "game/feedback/iHintPresenter.h"

namespace hinttest {

class RecordingHintPresenter : public iHintPresenter {
public:
    RecordingHintPresenter() { setHintPresenter(this); }
    ~RecordingHintPresenter() override { setHintPresenter(nullptr); }
    RecordingHintPresenter(const RecordingHintPresenter&) = delete;
    RecordingHintPresenter& operator=(const RecordingHintPresenter&) = delete;

    bool areHintsEnabled() const override { return enabled; }
    void showHint(Hint& hint) override { note("show:" + hint.hintID.str()); }
    void hideHint(Hint& hint) override { note("hide:" + hint.hintID.str()); }

    bool enabled = true;
    std::string log;

private:
    void note(const std::string& text) { log += (log.empty() ? "" : " ") + text; }
};

}  // namespace hinttest
