#pragma once
// A window of width × height pixels at one pixel per unit with the GL renderer on it, and frames
// drawn over a flat background, read back and written to <build>/test-frames/: what the text
// pixel tests share.
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/Graphics.h"
#include "engine/render/ImageData.h"
#include "engine/window/GameWindowWin32.h"
#include "platform/window/Video.h"
#include "platform/window/Window.h"
#include "support/PngWriter.h"
#include "tests/engine/render/RendererTestSupport.h"

namespace fonttest {

class TextPixelStage {
public:
    TextPixelStage(int32_t w, int32_t h, uint32_t backgroundColour) : width(w), height(h), background(backgroundColour) {}
    ~TextPixelStage() {
        renderer.reset();
        if (windowId != 0) platform::window::closeWindow(windowId);
    }

    // Why the stage cannot run here, or empty when it can.
    static std::string skipReason() {
        if (!std::getenv("DISPLAY")) return "needs a display";
        if (!platform::window::initVideo()) return "no display";
        return {};
    }

    // Opens the window and starts the renderer; failures are recorded.
    void open(const char* title) {
        platform::window::WindowOptions options;
        options.title = title;
        options.client = {0, 0, width, height};
        windowId = platform::window::openWindow(options);
        ASSERT_NE(windowId, 0u) << "the window did not open";
        window.setUnitSize(width, height);
        window.setClientSize(width, height);
        renderer.reset(new QV::test::HandleRenderer(&window, nullptr, windowId));
        ASSERT_EQ(renderer->init(), 0) << "the renderer did not start";
    }

    // One frame: the background, then what draw puts there (the context reset first).
    std::vector<uint32_t> frame(const std::function<void(QV::Graphics&)>& draw, const std::string& name) {
        QV::Graphics& g = *renderer->getBackBufferGraphics();
        EXPECT_TRUE(g.begin());
        g.reset();
        g.color = QV::Color::fromARGB(background);
        g.fillRect({0, 0, float(width), float(height)});
        g.reset();
        draw(g);
        EXPECT_TRUE(g.end());
        renderer->present();
        boost::shared_ptr<QV::ImageData> grab = renderer->grabBackBuffer();
        EXPECT_TRUE(grab);
        if (!grab) return {};
        std::vector<uint32_t> pixels = QV::test::pixelsOf(*grab);
        pixels.resize(size_t(width) * size_t(height), 0);
        const std::filesystem::path file =
            std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "test-frames" / (name + ".png");
        EXPECT_TRUE(testsupport::writePng(file, pixels, width, height)) << file;
        return pixels;
    }

    QV::test::HandleRenderer* getRenderer() const { return renderer.get(); }

private:
    int32_t width;
    int32_t height;
    uint32_t background;
    uint32_t windowId = 0;
    QV::GameWindowWin32 window{nullptr};
    boost::shared_ptr<QV::test::HandleRenderer> renderer;
};

}  // namespace fonttest
