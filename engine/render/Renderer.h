#pragma once
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>
#include <memory>

#include "engine/core/Color.h"
#include "engine/core/QVVector.h"
#include "engine/core/iMessageListener.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaObject.h"
#include "engine/render/DrawRecord.h"

namespace QV {
class GameWindow;
class Graphics;
class Image;
class ImageData;
class IndexBuffer;
class LuaState;
class Mutex;
class VertexBuffer;
class iRenderTarget;

// The interface through which the engine draws. Owns what every draw of a frame shares: the
// dynamic vertex and index buffers, the back buffer's render target and draw context, the
// bound target, texture and shaders, and a registry of every live image data with the time it
// was last drawn, so that GPU copies idle for 500 ms can be released. RendererD3D is the one
// concrete renderer. Owned by the application through a shared pointer. Main thread only; the
// registry alone is guarded by a mutex.
class Renderer : public LuaObject, public iMessageListener {
public:
    // Error codes of init and reset (texts: getErrorText).
    enum ErrorCode : int32_t {
        kNoError = 0,
        kNoLibrary = 2,
        kNoWindowHandle = 3,
        kNoCreateFunction = 4,
        kReinitFailed = 5,
        kNoSystem = 6,
        kNoAdapters = 7,
        kNoDisplayMode = 8,
        kNoHardwareAcceleration = 9,
        kTextureSizeTooSmall = 10,
        kNoFittingDisplayMode = 11,
        kNoAdapterId = 12,
        kDeviceCreationFailed = 13,
        kNoDevice = 14,
    };

    // Blend modes, numbered as the render state's "blendMode" names them. Numbers above 6
    // leave the blend factors as they are.
    enum BlendMode : int32_t {
        kBlend = 0,
        kAdditive = 1,
        kAdditiveIgnoreAlpha = 2,
        kMultiply = 3,
        kCopy = 4,
        kCopyColor = 5,
        kBuffer = 6,
    };

    // Clear flags; other bits are ignored.
    enum ClearFlags : int32_t { kClearColor = 1, kClearDepth = 2 };

    // The frame buffers' indices are 16-bit, so more vertices than this cannot be addressed.
    static constexpr int32_t kMaxVertexCapacity = 65535;
    // Image data not drawn for longer than this lose their GPU copies.
    static constexpr uint64_t kIdleMilliseconds = 500;

    explicit Renderer(GameWindow* window);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // ---- Device life
    virtual int32_t init() = 0;
    virtual int32_t reset() = 0;
    // No caller in the engine; the device renderer answers 0.
    virtual int32_t getDeviceStatus() = 0;
    virtual void setProjection(float width, float height) = 0;
    virtual void applyTransforms() = 0;
    virtual void beginScene() = 0;
    // False when the device was found lost (recovery has started).
    virtual bool endScene() = 0;
    virtual void present() {}
    // Frees every device object and drops every handle; the registry stays.
    virtual void release();
    // No caller in the engine; the device renderer runs reset.
    virtual void recover() = 0;
    virtual bool isLost() = 0;
    // Asks the device whether it is lost (when not known to be lost already).
    virtual bool checkLost() = 0;
    virtual void setLost() = 0;
    // No caller in the engine; does nothing.
    virtual void reserved16() {}

    // ---- Targets, states and drawing
    // Stores the target and makes its draw context; empty clears both.
    virtual void setBackBuffer(const boost::shared_ptr<iRenderTarget>& target);
    virtual void setBlendMode(int32_t mode) = 0;
    virtual void setAlphaBlend(bool value) = 0;
    // The back buffer gets the window's transforms, any other target a plain projection of its size.
    virtual void setRenderTarget(const boost::shared_ptr<iRenderTarget>& target);
    // Stamps the image's last use with frameTime.
    virtual void setTexture(const boost::shared_ptr<ImageData>& image);
    virtual void setFirstShader(const ShaderHandle& shader);
    virtual void setSecondShader(const ShaderHandle& shader);
    virtual void clear(const Color& color, int32_t flags) = 0;
    virtual void drawRecord(const DrawRecord& record) = 0;

    // ---- Resources
    // Empty when the device cannot make it (no device, size not allowed, out of memory).
    // The option is passed through from the image resource.
    virtual boost::shared_ptr<ImageData> createImageData(const utf8string& name, int32_t option, int32_t width,
                                                         int32_t height, bool clear, bool registerIt) = 0;
    virtual boost::shared_ptr<ImageData> createRenderTexture(const utf8string& name, int32_t width, int32_t height,
                                                             bool alpha, bool clear, bool registerIt) = 0;
    // A registered copy of what the back buffer shows, named "BackBuffer".
    virtual boost::shared_ptr<ImageData> grabBackBuffer() = 0;
    virtual ShaderHandle createVertexShader(const utf8string& description) = 0;
    virtual ShaderHandle createPixelShader(const utf8string& description) = 0;
    // Every registered image frees its rebuildable GPU copy.
    virtual void releaseAll();
    virtual void evictManagedResources() {}
    // A draw context filled a record, vertices included: notes what they tell the drawing
    // (texCoordsInUnit, and blending for vertex colours below full alpha).
    virtual void recordFilled(DrawRecord& record);
    // Every registered image's restore (no image kind does anything there).
    virtual void restoreAll();
    // No caller in the engine; does nothing.
    virtual void reserved35() {}
    virtual void updateCursor() {}

    // ---- Registry (under registryLock)
    void registerImageData(const boost::shared_ptr<ImageData>& image);
    // Removes the given object and every expired entry.
    void unregisterImageData(ImageData* image);
    // The first live entry whose name matches byte for byte; empty when none.
    boost::shared_ptr<ImageData> findImageData(const utf8string& name);
    // frameTime = now; every live image last used more than 500 ms before now frees its GPU copy.
    void purgeIdle(uint64_t now);

    // ---- Texture sizes
    // A side up to the guaranteed size is always allowed; a larger one must fit the device.
    bool textureSizeAllowed(int32_t width, int32_t height) const;
    // Applies the device's power-of-two and square rules to a texture size.
    void padTextureSize(int32_t& width, int32_t& height) const;
    // Image data (createImageData) wrapped in an image of columns x rows frames on a grid of
    // `columns`; empty image data give an image without texture.
    boost::shared_ptr<Image> createImage(const utf8string& name, int32_t option, int32_t width, int32_t height,
                                         int32_t columns, int32_t rows, bool clear, bool registerIt);

    // ---- The frame buffers (the draw contexts' access). Failures mark the device lost.
    bool lockVertices(bool discard);
    // Succeeds when there is no index buffer.
    bool lockIndices(bool discard);
    bool unlockVertices();
    bool unlockIndices();

    // The text of an init or reset error code.
    static utf8string getErrorText(int32_t code);

    // Window messages 514, 517 (fullscreen only) and 519 reset the device; 524 updates the cursor.
    void onMessage(Message* message) override;

    // The Lua class "Renderer" (base "LuaObject"); in RendererLua.cpp.
    static void registerLuaClass(LuaState* state);

    // Lua setters, applied at the next init or reset.
    void setAlwaysPad(bool value) { alwaysPad = value; }
    // Clamped to 1 ... kMaxVertexCapacity.
    void setVertexCapacity(int32_t value);
    void setZBuffer(bool value) { zBuffer = value; }

    GameWindow* getWindow() const { return window; }
    const boost::shared_ptr<iRenderTarget>& getBackBufferTarget() const { return backBufferTarget; }
    const boost::shared_ptr<Graphics>& getBackBufferGraphics() const { return backBufferGraphics; }
    const boost::shared_ptr<VertexBuffer>& getVertexBuffer() const { return vertexBuffer; }
    const boost::shared_ptr<IndexBuffer>& getIndexBuffer() const { return indexBuffer; }
    const boost::shared_ptr<iRenderTarget>& getCurrentTarget() const { return currentTarget; }
    const boost::shared_ptr<ImageData>& getCurrentTexture() const { return currentTexture; }
    uint64_t getFrameTime() const { return frameTime; }
    bool isReady() const { return ready; }
    // Expires when the renderer is destroyed: image data that outlive it use this to tell.
    std::weak_ptr<Renderer* const> getLifeToken() const { return lifeToken; }

    // Readable by draw contexts and tests; changed by the renderer (and its Lua setters).
    bool ready = false;
    bool separateAlphaSupported = true;
    bool pow2Only = false;
    bool squareOnly = false;
    bool alwaysPad = false;  // stored only: nothing reads it
    bool zBuffer = false;
    boost::shared_ptr<iRenderTarget> backBufferTarget;
    boost::shared_ptr<VertexBuffer> vertexBuffer;
    boost::shared_ptr<IndexBuffer> indexBuffer;
    QVVector<boost::weak_ptr<ImageData>> registry;
    int32_t maxTextureWidth = -1;
    int32_t maxTextureHeight = -1;
    int32_t guaranteedTextureWidth = 2048;
    int32_t guaranteedTextureHeight = 2048;
    int32_t vertexCapacity = 40000;
    ShaderHandle currentFirstShader;
    ShaderHandle currentSecondShader;
    boost::shared_ptr<iRenderTarget> currentTarget;
    boost::shared_ptr<ImageData> currentTexture;
    boost::shared_ptr<Graphics> backBufferGraphics;
    uint64_t frameTime = 0;
    // What render states with "aspectRatioCorrected" scale by; nothing changes them yet.
    float aspectFactorX = 1.0f;
    float aspectFactorY = 1.0f;

protected:
    // The live registered images, in registration order, kept alive by the caller's copy.
    // The caller holds registryLock.
    QVVector<boost::shared_ptr<ImageData>> liveEntries();

    Mutex* registryLock = nullptr;  // "Renderer"
    GameWindow* window;             // not owned

private:
    std::shared_ptr<Renderer* const> lifeToken;
};

// The application's renderer, for render states that follow its aspect correction: the
// application installs the accessor while it lives. Null (or none installed): no renderer.
using RendererAccessor = Renderer* (*)();
RendererAccessor setApplicationRendererAccessor(RendererAccessor accessor);
Renderer* getApplicationRenderer();

}  // namespace QV
