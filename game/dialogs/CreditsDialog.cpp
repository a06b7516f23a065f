/*
 * Builds and runs a scrolling credits roll. onShown reads the Lua description, lays out one
 * centred label per existing head and name text into the scroll panel "credits_roll", and wires
 * the close button. tick then counts down the start delay, moves the panel's vertical fraction on
 * each frame, and counts down the end delay once the roll reaches its end. finish runs once,
 * guarded by the finished flag, and in final mode tells the current scene before the credits
 * close. rollPanel and creditLabels are rebuilt on each showing.
 */
#include "game/dialogs/CreditsDialog.h"

#include <string>

#include "engine/core/Platform.h"
#include "engine/core/WeakPtr.h"
#include "engine/lua/DataManager.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/NumberFormat.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scene.h"
#include "engine/ui/ScrollNode.h"
#include "engine/ui/ScrollPanel.h"
#include "game/dialogs/GameDialogSupport.h"
#include "game/progress/KavPlayer.h"

namespace {

// A number of the description as whole units, saturated; 0 when missing, not a number or NaN
// (a plain cast of those is undefined).
int wholeNumber(const QV::LuaVar& table, const char* key) {
    QV::LuaVar value = table.getField(key);
    return value.isNumber() ? QV::luaNumberToInteger<int32_t>(value.toNumber()) : 0;
}

// A missing or non-string field gives an empty name, and addRollLabel then leaves that label's
// font as it is.
QV::utf8string textField(const QV::LuaVar& table, const char* key) {
    QV::LuaVar value = table.getField(key);
    return value.isString() ? value.toString() : QV::utf8string();
}

// False without a data manager, so without texts the roll has no labels and only its two view
// heights of padding.
bool hasText(const QV::utf8string& id) {
    QV::DataManager* data = QV::getApplicationDataManager();
    return data && data->hasText(id);
}

}  // namespace

CreditsDialog::CreditsDialog() {
    setLuaClass("CreditsDialog");
    // The credits do not block what lies beneath them.
    setModal(false);
}

// Drops this dialog's references to its labels and its panel.
CreditsDialog::~CreditsDialog() {
    creditLabels.clear();
    rollPanel = nullptr;
}

// Resets the run state on every showing, so a dialog shown again rebuilds its roll and restarts
// both delays.
void CreditsDialog::onShown() {
    KavDialog::onShown();
    shown = true;
    finished = false;
    layoutRoll();
    const QV::LuaVar& desc = getLuaTable();
    startDelay = wholeNumber(desc, "startDelay");
    endDelay = wholeNumber(desc, "endDelay");
    KavPlayer* player = KavPlayer::current();
    if (QV::Button* close = dialogs::findPart<QV::Button>(*this, "button_close")) {
        // Outside final mode the button always shows. In final mode it needs finaleCreditsSeen,
        // which is set at the end of this method, so the first final showing hides it and later
        // ones in the same run show it.
        const bool visible = !finalMode || (player && player->finaleCreditsSeen);
        close->setVisible(visible);
        close->setEnabled(visible);
        // The handler holds the dialog weakly, so a click after the dialog is gone does nothing.
        QV::WeakPtr<CreditsDialog> weakSelf(this);
        dialogs::setClickAction(close, [weakSelf]() {
            QV::SmartPtr<CreditsDialog> self = weakSelf.lock();
            if (self) self->finish();
        });
    }
    // Not saved: within one run the finale credits can be closed from their second showing on.
    if (finalMode && player) player->finaleCreditsSeen = true;
}

void CreditsDialog::layoutRoll() {
    // The old labels are marked obsolete before the list is cleared, so a second showing does not
    // stack a new roll over the previous one.
    for (const QV::SmartPtr<QV::Label>& label : creditLabels) label->setObsolete(true);
    creditLabels.clear();
    rollPanel = dialogs::findPart<QV::ScrollPanel>(*this, "credits_roll");
    // Without the panel no labels are made, and tick treats the roll as already at its end.
    if (!rollPanel) return;
    const QV::LuaVar& desc = getLuaTable();
    const QV::utf8string headFont = textField(desc, "headFont");
    const QV::utf8string nameFont = textField(desc, "nameFont");
    const int preName = wholeNumber(desc, "preNameSpacing");
    const int nameGap = wholeNumber(desc, "nameSpacing");
    const int postName = wholeNumber(desc, "postNameSpacing");
    const int postHead = wholeNumber(desc, "postHeadSpacing");
    const float height = rollPanel->getViewHeight();
    // The roll starts below the panel and scrolls up into it.
    float y = height;
    for (int group = 0; group < kMaxGroups; ++group) {
        // Group 2 looks up "CREDITS2" and its names "CREDITS2_0", "CREDITS2_1" and so on; missing
        // ids are skipped, so the numbering may have gaps.
        const QV::utf8string headId = "CREDITS" + QV::intToString(group);
        if (!hasText(headId)) continue;
        QV::SmartPtr<QV::Label> head = addRollLabel(headId, headFont, y);
        // Labels are placed by y alone, so a head wrapped to 3 lines adds 2 × postHeadSpacing to
        // push the names below it down.
        if (head->getLineCount() > 1) y += static_cast<float>((head->getLineCount() - 1) * postHead);
        bool named = false;
        for (int name = 0; name < kMaxNames; ++name) {
            const QV::utf8string nameId = headId + "_" + QV::intToString(name);
            if (!hasText(nameId)) continue;
            // The first name after a head uses preNameSpacing and later ones use nameSpacing. With
            // preName 40 and nameGap 30, the names land at y+40, y+70 and y+100.
            y += static_cast<float>(named ? nameGap : preName);
            named = true;
            QV::SmartPtr<QV::Label> line = addRollLabel(nameId, nameFont, y);
            if (line->getLineCount() > 1) y += static_cast<float>((line->getLineCount() - 1) * nameGap);
        }
        // A group with names ends with postNameSpacing; a head without names ends with
        // postHeadSpacing.
        y += static_cast<float>(named ? postName : postHead);
    }
    // With one view height of padding before the first line and one after the last, the roll
    // enters from below at fraction 0 and leaves through the top at fraction 1.
    rollPanel->setContentHeight(y + height);
    rollPanel->setVerticalFraction(0.0f);
}

// The font is set only when a resource of that name exists. The label is centred on the view's
// middle with a width limit of view width minus 50; a 600-wide view gives labels up to 550 wide,
// centred at x 300.
QV::SmartPtr<QV::Label> CreditsDialog::addRollLabel(const QV::utf8string& textId, const QV::utf8string& fontName,
                                                    float y) {
    QV::SmartPtr<QV::Label> label(new QV::Label());
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    if (resources && !fontName.empty() && resources->hasResource(fontName))
        label->setFont(resources->getFont(fontName));
    label->setAlign(QV::Label::kAlignCenter);
    label->setMaxWidth(rollPanel->getViewWidth() - 50.0f);
    label->setPosition(rollPanel->getViewWidth() * 0.5f, y);
    label->setText(dialogs::textOf(textId));
    // Without a scroll area the label is still kept in creditLabels but is added to no node.
    if (QV::Sprite* content = rollPanel->getScrollArea())
        content->addChildShared(QV::SmartPtr<QV::GameNode>(label.get()));
    creditLabels.push_back(label);
    return label;
}

// After the base tick, nothing happens before onShown or after finish.
void CreditsDialog::tick(int32_t elapsedMs) {
    KavDialog::tick(elapsedMs);
    if (!shown || finished) return;
    // Keeps the dialog alive through this tick, since finish closes it and removes it from its
    // scene.
    QV::SmartPtr<QV::GameNode> keep(this);
    // The delay counts down in whole frames. With 100 ms left and 30 ms frames it goes 70, 40, 10,
    // −20, and scrolling begins on the frame after it reaches 0 or less.
    if (startDelay > 0) {
        startDelay -= elapsedMs;
        return;
    }
    // No panel, or a panel with no vertical range, counts as already at its end.
    const bool scrollable = rollPanel && rollPanel->getRangeY() > 0.0f;
    const float fraction = scrollable ? rollPanel->getScrollFraction() : 1.0f;
    if (fraction < 1.0f) {
        // While the scroll node is pressed, automatic scrolling pauses and later resumes from the
        // current fraction.
        QV::ScrollNode* held = rollPanel->findScrollNode();
        if (!held || !held->isPressed())
            rollPanel->setVerticalFraction(fraction + static_cast<float>(elapsedMs) * kScrollPerMs);
        return;
    }
    // An end delay of 0 or less never finishes the roll; it then stays at its end until finish is
    // called, for example by the close button.
    if (endDelay <= 0) return;
    endDelay -= elapsedMs;
    if (endDelay <= 0) finish();
}

void CreditsDialog::finish() {
    // Repeated calls, from the button and the end delay, do nothing after the first.
    if (finished) return;
    finished = true;
    QV::SmartPtr<QV::GameNode> keep(this);
    if (finalMode) {
        if (QV::Scene* scene = dialogs::currentScene()) {
            // A shared reference holds the scene while it handles the command.
            QV::SmartPtr<QV::GameNode> target(scene);
            target->handleCommand("finalAnimEnd", this);
        } else {
            QV::log("CreditsDialog: no current scene for \"finalAnimEnd\"\n");
        }
    }
    // close comes first, then hideAnimated removes the dialog from its scene, while keep holds it
    // until this returns.
    close();
    hideAnimated();
}
