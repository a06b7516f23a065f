#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/render/DisplayModeInfo.h"
#include "engine/render/Renderer.h"
#include "platform/gfx/System.h"
#include "platform/gfx/Types.h"

namespace platform::gfx {
class Device;
}

namespace QV {
class ImageFrame;
class MessageSender;
class VertexDeclarationD3D;

// The renderer over the 3-D device layer (platform/gfx): opens the graphics system, picks an
// adapter and a display mode that fit the game window, creates the device, keeps a small cache
// of render states, draws the draw contexts' records, fills the bars around the game picture,
// presents, and recovers the device after a loss. Main thread only.
class RendererD3D : public Renderer {
public:
    // How the graphics system is opened; tests give a null system.
    using SystemOpener = std::function<std::unique_ptr<platform::gfx::System>(platform::gfx::OpenError&)>;

    // The message sender (not owned; may be null) receives 1794 after each present.
    RendererD3D(GameWindow* window, MessageSender* messageSender);
    ~RendererD3D() override;

    void setSystemOpener(SystemOpener opener) { systemOpener = std::move(opener); }

    // Renderer
    int32_t init() override;
    int32_t reset() override;
    int32_t getDeviceStatus() override { return 0; }
    void setProjection(float width, float height) override;
    void applyTransforms() override;
    void beginScene() override;
    bool endScene() override;
    void present() override;
    void recover() override { reset(); }
    bool isLost() override { return lost; }
    bool checkLost() override;
    void setLost() override { lost = true; }
    void setBlendMode(int32_t mode) override;
    void setAlphaBlend(bool value) override;
    void setRenderTarget(const boost::shared_ptr<iRenderTarget>& target) override;
    void setTexture(const boost::shared_ptr<ImageData>& image) override;
    void setFirstShader(const ShaderHandle& shader) override { (void)shader; }
    void setSecondShader(const ShaderHandle& shader) override { (void)shader; }
    void clear(const Color& color, int32_t flags) override;
    void drawRecord(const DrawRecord& record) override;
    boost::shared_ptr<ImageData> createImageData(const utf8string& name, int32_t option, int32_t width,
                                                 int32_t height, bool clear, bool registerIt) override;
    boost::shared_ptr<ImageData> createRenderTexture(const utf8string& name, int32_t width, int32_t height,
                                                     bool alpha, bool clear, bool registerIt) override;
    boost::shared_ptr<ImageData> grabBackBuffer() override;
    ShaderHandle createVertexShader(const utf8string&) override { return {}; }
    ShaderHandle createPixelShader(const utf8string&) override { return {}; }
    void evictManagedResources() override;
    void updateCursor() override;
    // The back buffer's projection from the picture placement, then applyTransforms.
    virtual void applyViewport();

    // Picks the adapter and display mode for the window and places the picture; 0 or an error code.
    int32_t chooseDisplayMode();
    // The back buffer's row-major projection for a target of w x h whose picture starts at
    // (ox, oy): game pixel (x, y) lands on target pixel (x + ox, y + oy), shifted by half a pixel
    // so texels fall onto pixels one to one under the layer's pixel-centre rule.
    static platform::gfx::Matrix4 makeProjection(float width, float height, float offsetX, float offsetY);

    const std::shared_ptr<platform::gfx::Device>& getDevice() const { return device; }
    platform::gfx::System* getSystem() const { return system.get(); }
    // The back buffer's size: the client's (the window's real size, full screen or not).
    int32_t backBufferWidth() const;
    int32_t backBufferHeight() const;

    // Readable by the resource classes and tests; changed by the renderer.
    MessageSender* messageSender;
    platform::gfx::PresentParams presentParameters;
    platform::gfx::DeviceCaps caps;
    DisplayModeInfo displayMode;
    float marginX = 0.0f;
    float marginY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    platform::gfx::Matrix4 projection{{}};
    platform::gfx::Matrix4 identity;
    bool lost = false;
    int32_t srcBlend = platform::gfx::blendSrcAlpha;
    int32_t destBlend = platform::gfx::blendInvSrcAlpha;
    int32_t destBlendAlpha = platform::gfx::blendSrcAlpha;
    bool separateAlphaOn = false;
    int32_t textureStageMode = 0;  // 0 textured, 1 untextured
    bool alphaBlendOn = true;
    uint32_t textureAddress = platform::gfx::addressClamp;  // of both axes
    // The back buffer's colour was cleared since the last present.
    bool frameCleared = false;

protected:
    // The platform window id of the game window; 0 when it has none.
    virtual uint32_t getWindowHandle() const;
    // The frame the window's current custom cursor shows; empty when there is none.
    virtual boost::shared_ptr<ImageFrame> getCursorImage() const;

private:
    bool fullscreenExclusive() const;
    int32_t buildPresentParameters();
    void setDefaultRenderStates();
    void createDefaults();
    void releaseDefaults();
    void setTextureStageMode(int32_t mode);
    void setTextureAddress(uint32_t mode);
    void fillBars();

    SystemOpener systemOpener;
    std::unique_ptr<platform::gfx::System> system;
    std::shared_ptr<platform::gfx::Device> device;
    std::unique_ptr<VertexDeclarationD3D> vertexDeclaration;
};

}  // namespace QV
