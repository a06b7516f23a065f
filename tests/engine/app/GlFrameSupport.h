// A window at one pixel per unit with the GL renderer on it, and frames of the render task read
// back from it: what the pixel tests under a display share.
#pragma once
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/TaskRender.h"
#include "engine/core/SmartPtr.h"
#include "engine/render/ImageData.h"
#include "engine/scene/GameTree.h"
#include "engine/window/GameWindowWin32.h"
#include "platform/window/Video.h"
#include "platform/window/Window.h"
#include "support/PngWriter.h"
#include "tests/engine/render/RendererTestSupport.h"

namespace apptest {

// Why the test cannot run here, or empty when it can: SDL's offscreen driver would open, but
// without a display mode the renderer cannot start.
inline std::string glSkipReason() {
    if (!std::getenv("DISPLAY")) return "needs a display";
    if (!platform::window::initVideo()) return "no display";
    return {};
}

// Opens a window of width × height pixels showing width × height units and starts the renderer
// on it; false (with a failure recorded) when either does not come up.
inline bool openGlWindow(const char* title, int32_t width, int32_t height, uint32_t& windowId,
                         QV::GameWindowWin32& window, boost::shared_ptr<QV::test::HandleRenderer>& renderer) {
    platform::window::WindowOptions options;
    options.title = title;
    options.client = {0, 0, width, height};
    windowId = platform::window::openWindow(options);
    if (windowId == 0) {
        ADD_FAILURE() << "the window did not open";
        return false;
    }
    window.setUnitSize(width, height);
    window.setClientSize(width, height);  // one pixel per unit
    renderer.reset(new QV::test::HandleRenderer(&window, nullptr, windowId));
    if (renderer->init() != 0) {
        ADD_FAILURE() << "the renderer did not start";
        return false;
    }
    return true;
}

// One frame of the render task over the tree, grabbed and written to
// <build>/test-frames/<name>.png; pixels the grab lacks read as fill.
inline std::vector<uint32_t> renderTreeFrame(QV::test::HandleRenderer& renderer, const QV::SmartPtr<QV::GameTree>& root,
                                             int32_t width, int32_t height, const std::string& name, uint32_t fill) {
    QV::TaskRender task(root, &renderer);
    task.update(16);
    boost::shared_ptr<QV::ImageData> grab = renderer.grabBackBuffer();
    EXPECT_TRUE(grab);
    if (!grab) return {};
    std::vector<uint32_t> pixels = QV::test::pixelsOf(*grab);
    EXPECT_EQ(pixels.size(), size_t(height) * size_t(width));
    pixels.resize(size_t(height) * size_t(width), fill);
    const std::filesystem::path file =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "test-frames" / (name + ".png");
    EXPECT_TRUE(testsupport::writePng(file, pixels, width, height)) << file;
    std::printf("frame written to %s\n", file.c_str());
    return pixels;
}

}  // namespace apptest
