#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/gfx/Backend.h"
#include "platform/gfx/Buffers.h"
#include "platform/gfx/FailurePlan.h"
#include "platform/gfx/Surface.h"
#include "platform/gfx/Texture.h"
#include "platform/gfx/Types.h"

namespace platform::gfx {

// The 3-D device: one window's back buffer, the resources made on it, the render, sampler and
// stage states, and drawing. Made by System::createDevice and owned through a shared pointer;
// resources keep only a weak link to it. Main thread only.
//
// Coordinates follow the renderer's conventions in every target: rows are counted from the
// top, and a pixel's centre lies on integer coordinates (so a projection shifted by half a
// pixel draws texels onto pixels one to one). The layer maps both onto GL in one place, its
// viewport transform.
//
// Device loss: GL keeps its objects, so loss happens only through setLossForced, which tests
// use to run the renderer's recovery. While lost, draws, clears and fills do nothing, present and
// read-backs report deviceLost, and reset answers deviceLost until the switch is released. A
// reset refuses (invalidCall) while anything in Pool::deviceDefault is still held outside the
// device (render-target textures, the dynamic buffers, back-buffer handles); it restores every
// state to its default, unbinds everything and sends managed textures to the card again when
// they are next drawn.
class Device : public std::enable_shared_from_this<Device> {
public:
    // Used by the systems: takes the backend, whose back buffer is set up already.
    static std::shared_ptr<Device> create(std::unique_ptr<Backend> backend, const DeviceCaps& caps,
                                          const PresentParams& params, int32_t backBufferWidth,
                                          int32_t backBufferHeight);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const char* backendName() const;
    const DeviceCaps& caps() const { return deviceCaps; }
    const PresentParams& presentParams() const { return params; }
    int32_t backBufferWidth() const { return backWidth; }
    int32_t backBufferHeight() const { return backHeight; }

    // Loss and recovery
    // ok, deviceLost (while the loss lasts) or deviceNotReset (reset may now succeed).
    Result testCooperativeLevel();
    Result reset(const PresentParams& params);
    // Test switch: true loses the device until it is set false again; then it waits for reset.
    void setLossForced(bool lost);

    // Resources
    // Sides of 1 up to the caps' maxima. A render target (usageRenderTarget) must be in
    // Pool::deviceDefault; other textures are managed or in system memory.
    Result createTexture(int32_t width, int32_t height, uint32_t usage, Format format, Pool pool,
                         std::shared_ptr<Texture>& out);
    // A lockable system-memory surface.
    Result createOffscreenSurface(int32_t width, int32_t height, Format format, std::shared_ptr<Surface>& out);
    Result createVertexBuffer(int32_t bytes, std::shared_ptr<VertexBuffer>& out);
    Result createIndexBuffer(int32_t bytes, IndexFormat format, std::shared_ptr<IndexBuffer>& out);
    Result createVertexDeclaration(VertexLayout layout, std::shared_ptr<VertexDeclaration>& out);
    // The back buffer's handle: the same object while anyone holds it.
    Result getBackBuffer(std::shared_ptr<Surface>& out);
    // The surface drawn into now (the back buffer unless setRenderTarget chose another).
    Result getRenderTarget(std::shared_ptr<Surface>& out);
    // Draws into a render-target level or the back buffer from now on; empty: the back buffer.
    Result setRenderTarget(const std::shared_ptr<Surface>& target);

    // Copies
    // The whole of a system-memory surface (or lockable level) onto a render-target level at
    // (0, 0); the source must fit.
    Result updateSurface(Surface& source, Surface& destination);
    // The whole of a system-memory texture onto a device texture of the same size.
    Result updateTexture(Texture& source, Texture& destination);
    // What was drawn into a render target (level or back buffer), into a system-memory surface
    // of the same size, rows top first. An x8r8g8b8 target reads alpha 255.
    Result getRenderTargetData(Surface& renderTarget, Surface& destination);
    // Fills a rectangle of a render target (null: all of it) with a 0xAARRGGBB colour.
    Result colorFill(Surface& target, const Rect* rect, uint32_t argb);

    // Drawing
    Result beginScene();
    Result endScene();
    bool inScene() const { return sceneOpen; }
    // Clears the whole current target (clear* flags); depth only when there is a depth buffer.
    Result clear(uint32_t flags, uint32_t argb, float z);
    void setRenderState(RenderState state, uint32_t value);
    uint32_t getRenderState(RenderState state) const;
    void setSamplerState(int32_t sampler, SamplerState state, uint32_t value);
    uint32_t getSamplerState(int32_t sampler, SamplerState state) const;
    void setStageState(int32_t stage, StageState state, uint32_t value);
    uint32_t getStageState(int32_t stage, StageState state) const;
    void setTransform(TransformKind kind, const Matrix4& matrix);
    const Matrix4& getTransform(TransformKind kind) const;
    // The texture of stage 0 (stage is always 0); empty unbinds. A system-memory texture
    // cannot be drawn with (invalidCall).
    Result setTexture(int32_t stage, const std::shared_ptr<Texture>& texture);
    const std::shared_ptr<Texture>& getTexture() const { return boundTexture; }
    void setVertexDeclaration(const std::shared_ptr<VertexDeclaration>& declaration);
    // Chooses a layout without a declaration object (used for screen-space vertices).
    void setVertexLayout(VertexLayout layout);
    void setStreamSource(const std::shared_ptr<VertexBuffer>& buffer, int32_t offset, int32_t stride);
    void setIndices(const std::shared_ptr<IndexBuffer>& buffer);
    // Needs an open scene, unlocked buffers and indices that name vertices inside the stream.
    Result drawPrimitive(PrimitiveType type, int32_t startVertex, int32_t primitiveCount);
    // Index i names vertex baseVertex + i; minIndex and vertexCount bound the indices used.
    Result drawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, int32_t minIndex, int32_t vertexCount,
                                int32_t startIndex, int32_t primitiveCount);
    // Ends the frame; the window shows it by the next frame's first change to the back buffer at
    // the latest (Backend::present).
    Result present();

    // Drops the card's copies of managed textures; they are sent again when drawn.
    void evictManagedResources();
    // The pointer image: a copy of a lockable surface's pixels with its hot spot.
    Result setCursorImage(int32_t hotX, int32_t hotY, Surface& image);
    void showCursor(bool visible);

    // For tests
    LiveObjects liveObjects() const;
    // Every later call is appended to the log as one line ("setRenderState srcBlend 5");
    // null stops. The log must outlive its use.
    void setCallLog(std::vector<std::string>* log) { callLog = log; }
    FailurePlan& failures() { return plan; }
    // How stage 0 combines texel and colour under the current stage states.
    StageCombine stageCombine(bool textureBound) const;

private:
    friend class Texture;
    friend class Surface;
    friend class Buffer;
    friend class VertexDeclaration;

    enum class Loss { none, lost, notReset };

    Device(std::unique_ptr<Backend> backend, const DeviceCaps& caps, const PresentParams& params);
    void resetStates();
    bool injected(const char* operation, Result& result);
    void record(const std::string& line);
    bool lostNow() const { return loss != Loss::none; }
    GpuId targetOf(const Surface& surface) const;
    void prepareTexture(Texture& texture);
    Result checkStream(int32_t firstVertex, int32_t lastVertex);
    Result submit(PrimitiveType type, int32_t count, int32_t firstVertex, bool indexed, int32_t baseVertex,
                  int32_t startIndex, int32_t minVertex, int32_t maxVertex);

    std::unique_ptr<Backend> backend;
    DeviceCaps deviceCaps;
    PresentParams params;
    int32_t backWidth = 0;
    int32_t backHeight = 0;
    Loss loss = Loss::none;
    bool lossForced = false;
    bool sceneOpen = false;

    StateBlock states;
    Matrix4 transforms[3];
    std::shared_ptr<Texture> boundTexture;
    std::shared_ptr<Surface> renderTarget;  // empty: the back buffer
    std::weak_ptr<Surface> backBufferHandle;
    std::shared_ptr<VertexDeclaration> declaration;
    VertexLayout layout = VertexLayout::positionColorTexture;
    bool layoutSet = false;
    std::shared_ptr<VertexBuffer> stream;
    int32_t streamOffset = 0;
    int32_t streamStride = 0;
    std::shared_ptr<IndexBuffer> indices;

    std::unordered_set<Texture*> managedTextures;
    LiveObjects live;
    uint32_t nextSerial = 1;
    FailurePlan plan;
    std::vector<std::string>* callLog = nullptr;
};

}  // namespace platform::gfx
