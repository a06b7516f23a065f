// A dialog with a real frame painter: its size is the fitted one while its minimum reads back
// the request, its description builds the painter by class name, and an unknown painter class
// leaves it without painter and says so.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/core/Factory.h"
#include "engine/lua/LuaVar.h"
#include "engine/ui/Dialog.h"
#include "engine/ui/DialogPainter.h"
#include "engine/ui/SartPainter.h"
#include "platform/system/Log.h"
#include "support/ScopedEnv.h"
#include "tests/engine/ui/DialogTestFixture.h"
#include "tests/engine/ui/PainterTestSupport.h"

namespace {

using QV::SmartPtr;
using namespace paintertest;

// Builds painters of class P the way the engine's registry does: owned first, then described.
template <typename P>
class PainterFactory : public QV::SharedFactory {
public:
    void registerLuaClass(QV::LuaState* state) override { P::registerLuaClass(state); }
    boost::shared_ptr<QV::BaseObject> create(const QV::LuaVar& desc) override {
        boost::shared_ptr<P> painter(new P());
        painter->readDescription(desc);
        return painter;
    }
};

class DialogPainterLayout : public dialogtest::DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        registry->registerSharedFactory("DialogPainter", boost::make_shared<PainterFactory<QV::DialogPainter>>());
        registry->registerSharedFactory("SartPainter", boost::make_shared<PainterFactory<QV::SartPainter>>());
    }
};

TEST_F(DialogPainterLayout, TheSizeIsFittedWhileTheMinimumKeepsTheRequest) {
    SmartPtr<QV::Dialog> d = build("{ class = 'Dialog' }");
    ASSERT_TRUE(d);
    auto painter = boost::make_shared<Given<QV::DialogPainter>>();
    painter->giveNine(16, 16);
    d->setPainter(painter);
    exec("d.minWidth = 100 d.minHeight = 20");
    EXPECT_EQ(d->getWidth(), 112.0f);
    EXPECT_EQ(d->getHeight(), 32.0f);
    EXPECT_EQ(eval("d.minWidth").toNumber(), 100.0);
    EXPECT_EQ(eval("d.minHeight").toNumber(), 20.0);
    exec("d.minWidth = 50");
    EXPECT_EQ(d->getWidth(), 64.0f);
    EXPECT_EQ(eval("d.minWidth").toNumber(), 50.0);
}

TEST_F(DialogPainterLayout, PainterClassesByNameAndAnUnknownOneRefused) {
    SmartPtr<QV::Dialog> d = build("{ class = 'Dialog', painter = { class = 'SartPainter', centerAlpha = 0.5, "
                                   "sides_offset_x = 3 } }");
    ASSERT_TRUE(d);
    auto* sart = dynamic_cast<QV::SartPainter*>(d->getPainter().get());
    ASSERT_NE(sart, nullptr);
    EXPECT_EQ(sart->getSidesOffsetX(), 3);
    EXPECT_EQ(sart->getCenterColor().getPacked() >> 24, 0x80u);

    testsupport::ScopedEnvironment headless;
    headless.set("QV_MESSAGE_BOX", "log");
    platform::sys::ScopedLogCapture capture;
    SmartPtr<QV::Dialog> unknown = build("{ class = 'Dialog', painter = { class = 'NoSuchPainter' } }");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->getPainter(), nullptr);
    EXPECT_NE(capture.text().find("Type not found: NoSuchPainter"), std::string::npos) << capture.text();
}

}  // namespace
