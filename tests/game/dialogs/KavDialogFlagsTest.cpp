// The game dialog's two flags as scripts write them: the darkening of the background and the
// closing by a click outside. A write stores the flag and changes nothing on screen; the dimming
// follows the flag each time the dialog is shown.
#include <gtest/gtest.h>

#include "engine/core/Color.h"
#include "game/dialogs/KavDialog.h"

namespace {

const QV::Color kNone(0.0f, 0.0f, 0.0f, 0.0f);
const QV::Color kDimmed(0.5f, 0.0f, 0.0f, 0.0f);

TEST(KavDialogFlagsTest, TheDarkeningIsReadWhenTheDialogIsShown) {
    QV::SmartPtr<KavDialog> dialog(new KavDialog());
    EXPECT_TRUE(dialog->getDoDarkenBackground());
    EXPECT_FALSE(dialog->getCloseOnClickOutside());

    dialog->setDoDarkenBackground(true);
    EXPECT_EQ(dialog->getCoverColor(), kNone) << "the write alone dims nothing";
    dialog->onShown();
    EXPECT_EQ(dialog->getCoverColor(), kDimmed);

    QV::SmartPtr<KavDialog> plain(new KavDialog());
    plain->setDoDarkenBackground(false);
    EXPECT_FALSE(plain->getDoDarkenBackground());
    plain->onShown();
    EXPECT_EQ(plain->getCoverColor(), kNone);
}

TEST(KavDialogFlagsTest, TheClickOutsideFlagIsStoredOnly) {
    QV::SmartPtr<KavDialog> dialog(new KavDialog());
    dialog->setCloseOnClickOutside(true);
    EXPECT_TRUE(dialog->getCloseOnClickOutside());
    EXPECT_EQ(dialog->getCoverColor(), kNone);
    EXPECT_TRUE(dialog->isVisible());
    dialog->setCloseOnClickOutside(false);
    EXPECT_FALSE(dialog->getCloseOnClickOutside());
}

}  // namespace
