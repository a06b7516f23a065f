#pragma once
// The device renderer on the null graphics system, for benches that draw and make textures
// without a display: over a window object that opens no window of its own.
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>

#include "engine/render/RendererD3D.h"
#include "engine/window/GameWindowWin32.h"
#include "platform/gfx/null/NullSystem.h"

namespace benchsupport {

// The renderer on the null system, which needs a window id of some kind.
class NullRenderer : public QV::RendererD3D {
public:
    explicit NullRenderer(QV::GameWindow* window) : RendererD3D(window, nullptr) {
        setSystemOpener([](platform::gfx::OpenError&) -> std::unique_ptr<platform::gfx::System> {
            return std::make_unique<platform::gfx::NullSystem>();
        });
    }

protected:
    uint32_t getWindowHandle() const override { return 1; }
};

// A window object of the given client size and the null renderer over it, started; `started`
// says whether it did. vertices: the frame buffers' vertex capacity; 0 keeps the default.
struct NullStage {
    NullStage(int32_t width, int32_t height, int32_t vertices = 0) {
        window.setClientSize(width, height);
        renderer = boost::make_shared<NullRenderer>(&window);
        if (vertices > 0) renderer->setVertexCapacity(vertices);
        started = renderer->init() == 0;
    }

    QV::GameWindowWin32 window{nullptr};
    boost::shared_ptr<NullRenderer> renderer;
    bool started = false;
};

}  // namespace benchsupport
