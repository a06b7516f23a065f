// The renderer over the 3-D device layer; see RendererD3D.h.
#include "engine/render/RendererD3D.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Message.h"
#include "engine/core/MessageSender.h"
#include "engine/render/BufferD3D.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/ImageDataBufferD3D.h"
#include "engine/render/ImageDataD3D.h"
#include "engine/render/IndexBufferD3D.h"
#include "engine/render/VertexBufferD3D.h"
#include "engine/render/VertexDeclarationD3D.h"
#include "engine/window/Cursors.h"
#include "engine/window/GameWindow.h"
#include "engine/window/GameWindowWin32.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Surface.h"
#include "platform/gfx/Texture.h"

namespace QV {

namespace gfx = platform::gfx;

namespace {

// Posted to the application's sender after every present.
constexpr int32_t kMessagePresented = 1794;
// Sender mode: queued, processed at once unless a processing is running.
constexpr int kSendQueuedNow = 2;

// Bytes per vertex. The vertex buffer is made with this stride in createDefaults and the stream
// source is bound with it, so the two always agree.
constexpr int32_t kVertexStride = 24;
// Two-byte indices can address at most 65535 vertices, which is why the header clamps
// vertexCapacity to kMaxVertexCapacity.
constexpr int32_t kIndexBytes = 2;

}  // namespace

// No device or system exists yet; init makes them. The opener is a member, so init calls whatever
// opener is stored at that time.
RendererD3D::RendererD3D(GameWindow* gameWindow, MessageSender* sender)
    : Renderer(gameWindow), messageSender(sender), systemOpener(&gfx::openGlSystem) {}

// Frees the frame objects and the registered images' GPU copies while the device still exists,
// then drops the device, and then the system it came from.
RendererD3D::~RendererD3D() {
    releaseDefaults();
    releaseAll();
    device.reset();
    system.reset();
    vertexDeclaration.reset();
}

// Only a Win32 game window has an id. Any other window, or none, gives 0. buildPresentParameters
// answers 0 with kNoWindowHandle, and chooseDisplayMode then skips its adapter lookup.
uint32_t RendererD3D::getWindowHandle() const {
    const auto* own = dynamic_cast<const GameWindowWin32*>(window);
    return own ? own->getWindowId() : 0;
}

// A minimised full-screen window counts as windowed, so buildPresentParameters asks for a windowed
// swap chain while it stays minimised.
bool RendererD3D::fullscreenExclusive() const { return window && window->isFullscreen() && !window->isMinimised(); }

// Before a device exists (during chooseDisplayMode at init), the window's client size stands in
// for the back buffer's.
int32_t RendererD3D::backBufferWidth() const {
    if (device) return device->backBufferWidth();
    return window ? window->getClientWidth() : 0;
}

int32_t RendererD3D::backBufferHeight() const {
    if (device) return device->backBufferHeight();
    return window ? window->getClientHeight() : 0;
}

// ---- Start-up --------------------------------------------------------------------------------

int32_t RendererD3D::init() {
    // Opening the GL system stands for loading the library (2), finding its entry point (4) and
    // making the system object (6).
    gfx::OpenError openError = gfx::OpenError::none;
    // With no opener, system stays null and openError stays none, which the switch maps to
    // kNoSystem.
    system = systemOpener ? systemOpener(openError) : nullptr;
    if (!system) {
        switch (openError) {
            case gfx::OpenError::noLibrary: return kNoLibrary;
            case gfx::OpenError::noEntryPoint: return kNoCreateFunction;
            default: return kNoSystem;
        }
    }
    // Fills displayMode, whose adapter every following system query uses.
    int32_t code = chooseDisplayMode();
    if (code != kNoError) return code;
    gfx::AdapterIdentifier identifier;
    if (!system->adapterIdentifier(displayMode.adapter, identifier)) return kNoAdapterId;
    gfx::DisplayMode desktop;
    // caps is kept as a member: the lines below copy its texture limits and pow2, square and
    // separate-alpha rules into the base renderer's fields.
    if (!system->adapterCaps(displayMode.adapter, caps) || !system->adapterDisplayMode(displayMode.adapter, desktop)) {
        return kNoFittingDisplayMode;
    }
    // A reported maximum of 0 falls back to the guaranteed size. For example, caps.maxTextureWidth
    // 0 gives 2048 with the defaults.
    maxTextureWidth = caps.maxTextureWidth != 0 ? caps.maxTextureWidth : guaranteedTextureWidth;
    maxTextureHeight = caps.maxTextureHeight != 0 ? caps.maxTextureHeight : guaranteedTextureHeight;
    code = buildPresentParameters();
    if (code != kNoError) return code;
    pow2Only = caps.pow2Only;
    squareOnly = caps.squareOnly;
    separateAlphaSupported = caps.separateAlphaBlend;
    // A call that reports failure could still have filled the pointer, so the pointer is reset to
    // make "no device" mean no device for every later check.
    if (system->createDevice(displayMode.adapter, presentParameters, device) != gfx::Result::ok || !device) {
        device.reset();
        return kDeviceCreationFailed;
    }
    // Render states come first because they clear the cached target and texture. applyViewport
    // needs the device's back buffer size, createDefaults binds the back buffer and frame buffers,
    // and the cursor needs the device.
    setDefaultRenderStates();
    applyViewport();
    createDefaults();
    updateCursor();
    ready = true;
    return kNoError;
}

// Picks the display mode and the picture's placement. Once displayMode.adapter is set (at init it
// may still be below 0), only that adapter is examined again, as on every reset. Otherwise every
// adapter is examined.
int32_t RendererD3D::chooseDisplayMode() {
    if (!system) return kNoAdapters;
    const int32_t adapterCount = system->adapterCount();
    std::vector<DisplayModeInfo> adapterModes(static_cast<size_t>(std::max(adapterCount, 0)));

    int32_t windowAdapter = 0;
    // The window's adapter is used only when the system names one in range; otherwise adapter 0 is
    // the target.
    if (const uint32_t handle = getWindowHandle()) {
        const int32_t found = system->adapterOfWindow(handle);
        if (found >= 0 && found < adapterCount) windowAdapter = found;
    }
    std::vector<int32_t> examined;
    int32_t targetAdapter = windowAdapter;
    if (displayMode.adapter >= 0) {
        examined.push_back(displayMode.adapter);
        targetAdapter = displayMode.adapter;
    } else {
        for (int32_t a = 0; a < adapterCount; ++a) examined.push_back(a);
    }

    const int32_t clientWidth = window ? window->getClientWidth() : 0;
    const int32_t clientHeight = window ? window->getClientHeight() : 0;
    const float minAspect = window ? window->getMinAspectRatio() : GameWindow::kDefaultMinAspect;
    const float maxAspect = window ? window->getMaxAspectRatio() : GameWindow::kDefaultMaxAspect;
    // The picture size that the modes are compared with, taken from the client size and the
    // window's aspect limits.
    const DisplayModeInfo target = pictureTarget(clientWidth, clientHeight, minAspect, maxAspect, targetAdapter);

    // The furthest stage any examined adapter reached. The error code reports it when no mode is
    // found. For example, adapter 0 failing its caps (2) and adapter 1 having too small textures
    // (3) gives 3, kTextureSizeTooSmall.
    int32_t worstStage = 0;
    std::vector<DisplayModeInfo> candidates;
    for (int32_t a : examined) {
        gfx::DisplayMode desktopMode;
        if (!system->adapterDisplayMode(a, desktopMode)) {
            worstStage = std::max(worstStage, 1);
            continue;
        }
        gfx::DeviceCaps adapterCaps;
        if (!system->adapterCaps(a, adapterCaps)) {
            worstStage = std::max(worstStage, 2);
            continue;
        }
        // An adapter below the guaranteed texture size is never a candidate, so textureSizeAllowed
        // can always accept sides up to that size.
        if (adapterCaps.maxTextureWidth < guaranteedTextureWidth ||
            adapterCaps.maxTextureHeight < guaranteedTextureHeight) {
            worstStage = std::max(worstStage, 3);
            continue;
        }
        const DisplayModeInfo desktop(desktopMode.width, desktopMode.height, a,
                                      static_cast<int32_t>(desktopMode.format));
        // The bounds check keeps an adapter index the system did not count from writing past the
        // vector.
        if (a >= 0 && a < adapterCount) adapterModes[static_cast<size_t>(a)] = desktop;
        // The layer lists each size once, so refresh rates are not told apart here.
        std::vector<DisplayModeInfo> modes;
        for (const gfx::DisplayMode& mode : system->adapterModes(a, desktopMode.format)) {
            modes.emplace_back(mode.width, mode.height, a, static_cast<int32_t>(mode.format));
        }
        DisplayModeInfo best;
        // Each adapter contributes at most its best mode, judged against its own desktop mode.
        // Stage 4 is reached even when no mode fits, giving kNoFittingDisplayMode.
        if (chooseBestDisplayMode(modes, target, &desktop, best)) candidates.push_back(best);
        worstStage = std::max(worstStage, 4);
    }

    // The winner among the adapters' best modes, chosen without a desktop reference, is written
    // straight into displayMode.
    if (!chooseBestDisplayMode(candidates, target, nullptr, displayMode)) {
        switch (worstStage) {
            case 0: return kNoAdapters;
            case 1: return kNoDisplayMode;
            case 2: return kNoHardwareAcceleration;
            case 3: return kTextureSizeTooSmall;
            default: return kNoFittingDisplayMode;
        }
    }

    // The margins and scales feed applyViewport's projection and the bars of fillBars. The window
    // is given the same transform.
    const PicturePlacement placement = placePicture(clientWidth, clientHeight, target, displayMode);
    marginX = placement.marginX;
    marginY = placement.marginY;
    scaleX = placement.scaleX;
    scaleY = placement.scaleY;
    if (window) window->setViewTransform(marginX, marginY, scaleX, scaleY, 0.0f);
    return kNoError;
}

// Returns before touching presentParameters when there is no window id, so earlier parameters stay
// as they were.
int32_t RendererD3D::buildPresentParameters() {
    const uint32_t handle = getWindowHandle();
    if (handle == 0) return kNoWindowHandle;
    gfx::DisplayMode desktop;
    if (system) system->adapterDisplayMode(displayMode.adapter, desktop);
    // Starts from defaults, so no field of an earlier init or reset carries over.
    presentParameters = gfx::PresentParams{};
    // The window's own size in full screen too: a request for full screen may have left it its
    // size, and a back buffer of the mode's would be shown cut and off its place.
    presentParameters.backBufferWidth = window ? window->getClientWidth() : 0;
    presentParameters.backBufferHeight = window ? window->getClientHeight() : 0;
    // The back buffer takes the format of the chosen adapter's desktop mode.
    presentParameters.backBufferFormat = desktop.format;
    presentParameters.windowed = !fullscreenExclusive();
    // zBuffer is set from Lua and takes effect here, at the next init or reset.
    presentParameters.depthBuffer = zBuffer;
    // The task manager paces the frames (16 ms); waiting for the vertical blank as well would
    // beat against that period on displays that are not 60 Hz and can halve the frame rate.
    presentParameters.swapInterval = 0;
    presentParameters.windowId = handle;
    return kNoError;
}

// Sets the cached states first, even without a device, so that the setters' "unchanged" checks
// compare against what is then sent to the device.
void RendererD3D::setDefaultRenderStates() {
    textureStageMode = 0;
    alphaBlendOn = true;
    textureAddress = gfx::addressClamp;
    frameCleared = false;
    srcBlend = gfx::blendSrcAlpha;
    destBlend = gfx::blendInvSrcAlpha;
    destBlendAlpha = gfx::blendSrcAlpha;
    separateAlphaOn = false;
    // The device forgot its bindings, so the cached ones must not stop the next bind.
    currentTexture.reset();
    currentTarget.reset();
    if (!device) return;
    device->setRenderState(gfx::RenderState::zEnable, zBuffer ? 1 : 0);
    device->setRenderState(gfx::RenderState::lighting, 0);
    device->setRenderState(gfx::RenderState::alphaBlendEnable, 1);
    device->setRenderState(gfx::RenderState::srcBlend, gfx::blendSrcAlpha);
    device->setRenderState(gfx::RenderState::destBlend, gfx::blendInvSrcAlpha);
    device->setSamplerState(0, gfx::SamplerState::magFilter, gfx::filterLinear);
    device->setSamplerState(0, gfx::SamplerState::minFilter, gfx::filterLinear);
    // Clamped unless a record's texture coordinates leave 0..1 (tiling, drawRecord): inside that
    // square both sample the same texels (a software rasteriser may round a filtered pixel one
    // step apart), and clamping is the cheaper there.
    device->setSamplerState(0, gfx::SamplerState::addressU, textureAddress);
    device->setSamplerState(0, gfx::SamplerState::addressV, textureAddress);
    device->setStageState(0, gfx::StageState::colorArg2, gfx::argDiffuse);
    device->setStageState(0, gfx::StageState::alphaArg2, gfx::argDiffuse);
    device->setStageState(0, gfx::StageState::alphaOp, gfx::opModulate);
    // The same colour that beginScene clears to. The bit 4 is ignored by clear, and depth is
    // cleared only with zBuffer.
    clear(Color(1.0f, 0.0f, 0.0f, 0.0f), kClearColor | kClearDepth | 4);
    // Read back from the device rather than assumed, so setBlendMode's comparisons match the
    // device's real state. Separate alpha counts as on only when the caps support it.
    separateAlphaOn = device->getRenderState(gfx::RenderState::separateAlphaBlendEnable) == 1 && separateAlphaSupported;
    destBlendAlpha = static_cast<int32_t>(device->getRenderState(gfx::RenderState::destBlendAlpha));
}

// Makes the frame's shared device objects and binds them. This runs after init, after a successful
// reset, and also while the device is still lost.
void RendererD3D::createDefaults() {
    if (!device) return;
    // The back buffer itself, whatever target happened to be bound when the device was lost.
    std::shared_ptr<gfx::Surface> back;
    if (device->getBackBuffer(back) == gfx::Result::ok && back) {
        setBackBuffer(BufferD3D::create(this, back, back->width(), back->height()));
    } else {
        // An empty target clears both the back buffer target and its draw context.
        setBackBuffer({});
    }
    back.reset();
    vertexBuffer = boost::make_shared<VertexBufferD3D>(this, kVertexStride, vertexCapacity);
    // Three indices for every two vertices. For example, the default 40000 vertices give 60000
    // indices.
    indexBuffer = boost::make_shared<IndexBufferD3D>(this, kIndexBytes, vertexCapacity * 3 / 2);
    vertexDeclaration = std::make_unique<VertexDeclarationD3D>(this);
    device->setVertexDeclaration(vertexDeclaration->get());
    // The casts hold because the buffers were made as their D3D types just above.
    device->setStreamSource(static_cast<VertexBufferD3D&>(*vertexBuffer).getBuffer(), 0, kVertexStride);
    device->setIndices(static_cast<IndexBufferD3D&>(*indexBuffer).getBuffer());
}

// Each object first gives up its device resource and then its handle is dropped. reset calls this
// before resetting the device, and the destructor calls it before dropping it.
void RendererD3D::releaseDefaults() {
    if (backBufferTarget) backBufferTarget->releaseSurface();
    backBufferTarget.reset();
    if (vertexBuffer) vertexBuffer->releaseBuffer();
    vertexBuffer.reset();
    if (indexBuffer) indexBuffer->releaseBuffer();
    indexBuffer.reset();
    if (vertexDeclaration) vertexDeclaration->release();
    vertexDeclaration.reset();
}

// ---- Transforms ------------------------------------------------------------------------------

gfx::Matrix4 RendererD3D::makeProjection(float width, float height, float offsetX, float offsetY) {
    // Maps x 0..width to -1..1 and y 0..height to 1..-1, so y grows downward. The translation sits
    // in elements 12 and 13.
    gfx::Matrix4 m{{}};
    m.m[0] = 2.0f / width;
    m.m[5] = -2.0f / height;
    m.m[10] = 1.0f;
    m.m[15] = 1.0f;
    // The -0.5 moves the picture half a pixel. For example, width 800 and offset 0 give m[12] =
    // -1.00125, so x = 0.5 lands on exactly -1.
    m.m[12] = (offsetX - 0.5f) * 2.0f / width - 1.0f;
    m.m[13] = (offsetY - 0.5f) * (-2.0f / height) + 1.0f;
    return m;
}

// A plain projection for targets other than the back buffer. projection is left unchanged, so
// applyTransforms restores the window's placement later.
void RendererD3D::setProjection(float width, float height) {
    if (device) device->setTransform(gfx::TransformKind::projection, makeProjection(width, height, 0.0f, 0.0f));
}

// World and view stay identity; only the projection carries size, scale and margins.
void RendererD3D::applyTransforms() {
    if (!device) return;
    device->setTransform(gfx::TransformKind::world, identity);
    device->setTransform(gfx::TransformKind::view, identity);
    device->setTransform(gfx::TransformKind::projection, projection);
}

// For example, a back buffer 1280 wide with scaleX 0.5 gives a projection 640 units wide, so each
// unit covers two pixels. The margins are in the same units.
void RendererD3D::applyViewport() {
    projection = makeProjection(static_cast<float>(backBufferWidth()) * scaleX,
                                static_cast<float>(backBufferHeight()) * scaleY, marginX, marginY);
    applyTransforms();
}

// ---- Frames ----------------------------------------------------------------------------------

void RendererD3D::beginScene() {
    // The back buffer keeps nothing from one frame to the next (a swap leaves it undefined), so
    // the frame's first scene on it starts from black: a picture without a full backdrop would
    // otherwise show what moved as trails.
    int32_t flags = kClearDepth;
    // Only the frame's first scene on the back buffer clears colour, and present re-arms this.
    // Scenes on other targets clear depth only, and that only with zBuffer.
    if (!frameCleared && currentTarget && currentTarget == backBufferTarget) {
        flags |= kClearColor;
        frameCleared = true;
    }
    clear(Color(1.0f, 0.0f, 0.0f, 0.0f), flags);
    if (device) device->beginScene();
}

// Blackens the margins around the picture on the device's current render target, working in
// pixels. For example, marginX 40 at scaleX 0.5 gives bars 80 pixels wide.
void RendererD3D::fillBars() {
    std::shared_ptr<gfx::Surface> target;
    if (!device || device->getRenderTarget(target) != gfx::Result::ok || !target) return;
    const int32_t cw = window ? window->getClientWidth() : 0;
    const int32_t ch = window ? window->getClientHeight() : 0;
    const int32_t bx = std::max(0, static_cast<int32_t>(std::ceil(marginX / scaleX)));
    // The side bars span the full height. The top and bottom bars span only between them, so no
    // pixel is filled twice.
    if (bx > 0 && ch > 0) {
        const gfx::Rect left{0, 0, bx, ch};
        const gfx::Rect right{cw - bx, 0, cw, ch};
        device->colorFill(*target, &left, 0);
        device->colorFill(*target, &right, 0);
    }
    const int32_t by = std::max(0, static_cast<int32_t>(std::ceil(marginY / scaleY)));
    if (by > 0 && cw - bx > 0) {
        const gfx::Rect top{bx, 0, cw - bx, by};
        const gfx::Rect bottom{bx, ch - by, cw - bx, ch};
        device->colorFill(*target, &top, 0);
        device->colorFill(*target, &bottom, 0);
    }
}

bool RendererD3D::endScene() {
    const bool onBackBuffer = currentTarget && currentTarget == backBufferTarget;
    // The bars are filled after the scene's drawing, so nothing drawn past the picture stays
    // visible in them.
    if (onBackBuffer && (marginX > 0.0f || marginY > 0.0f)) fillBars();
    // The device cursor is shown only when a custom cursor is shown and the scene is on the back
    // buffer.
    if (device && onBackBuffer && window && window->isCustomCursorShown()) device->showCursor(true);
    if (device) device->endScene();
    // A lost device starts recovery at once; the false return tells the caller the frame did not
    // end normally.
    if (checkLost()) {
        reset();
        return false;
    }
    return true;
}

// Re-arms the colour clear for the next frame. A failing present runs reset, and the message is
// posted after every present, failed or not.
void RendererD3D::present() {
    frameCleared = false;
    if (!device || device->present() != gfx::Result::ok) reset();
    if (messageSender) {
        Message presented(kMessagePresented);
        messageSender->send(&presented, kSendQueuedNow);
    }
}

// ---- Device loss -----------------------------------------------------------------------------

bool RendererD3D::checkLost() {
    // Once set, lost stays true until a reset succeeds. No device at all counts as lost.
    if (!lost) lost = !device || device->testCooperativeLevel() != gfx::Result::ok;
    return lost;
}

// Every registered image frees its GPU copy first, so the images have to rebuild after any reset,
// even a failed one.
int32_t RendererD3D::reset() {
    releaseAll();
    releaseDefaults();
    if (!device) return kNoDevice;
    // While the device is still lost, the frame buffers are made again and kReinitFailed is
    // returned with lost still true. The next endScene then finds it lost and tries again.
    if (device->testCooperativeLevel() == gfx::Result::deviceLost) {
        // Draw contexts keep filling buffers while the device is away.
        createDefaults();
        return kReinitFailed;
    }
    // The adapter chosen at init is kept, so only that adapter's modes are examined again.
    int32_t code = chooseDisplayMode();
    if (code != kNoError) return code;
    code = buildPresentParameters();
    if (code != kNoError) return code;
    if (device->reset(presentParameters) != gfx::Result::ok) return kReinitFailed;
    setDefaultRenderStates();
    applyViewport();
    createDefaults();
    updateCursor();
    // Only a full reset clears the lost flag.
    lost = false;
    return kNoError;
}

// ---- States ----------------------------------------------------------------------------------

void RendererD3D::setBlendMode(int32_t mode) {
    // Starts from the cached factors, so a mode above 6 keeps the colour factors. Every mode
    // except kBuffer still turns separate alpha off.
    int32_t src = srcBlend;
    int32_t dest = destBlend;
    int32_t destAlpha = destBlendAlpha;
    bool separate = false;
    switch (mode) {
        case kBlend: src = gfx::blendSrcAlpha, dest = gfx::blendInvSrcAlpha; break;
        case kAdditive: src = gfx::blendSrcAlpha, dest = gfx::blendOne; break;
        case kAdditiveIgnoreAlpha: src = gfx::blendOne, dest = gfx::blendOne; break;
        case kMultiply: src = gfx::blendDestColor, dest = gfx::blendZero; break;
        case kCopy:
        case kCopyColor: src = gfx::blendOne, dest = gfx::blendZero; break;
        // Only the buffer mode blends alpha separately, and only where the caps support it.
        case kBuffer:
            src = gfx::blendSrcAlpha, dest = gfx::blendInvSrcAlpha;
            separate = separateAlphaSupported;
            destAlpha = gfx::blendSrcAlpha;
            break;
        default: break;
    }
    // Without a device nothing cached changes, so later calls compare against the last state sent
    // to a device.
    if (!device) return;
    if (src != srcBlend) {
        srcBlend = src;
        device->setRenderState(gfx::RenderState::srcBlend, static_cast<uint32_t>(src));
    }
    if (dest != destBlend) {
        destBlend = dest;
        device->setRenderState(gfx::RenderState::destBlend, static_cast<uint32_t>(dest));
    }
    if (separate != separateAlphaOn) {
        separateAlphaOn = separate;
        device->setRenderState(gfx::RenderState::separateAlphaBlendEnable, separate ? 1 : 0);
    }
    // The alpha destination factor is written only while separate alpha is on.
    if (separateAlphaOn && destAlpha != destBlendAlpha) {
        destBlendAlpha = destAlpha;
        device->setRenderState(gfx::RenderState::destBlendAlpha, static_cast<uint32_t>(destAlpha));
    }
}

void RendererD3D::setAlphaBlend(bool value) {
    if (value == alphaBlendOn || !device) return;
    alphaBlendOn = value;
    device->setRenderState(gfx::RenderState::alphaBlendEnable, value ? 1 : 0);
}

// Mode 0 multiplies texture by vertex colour (argument 2 is diffuse from the defaults). Any other
// mode uses the vertex colour alone, as drawRecord does for untextured records.
void RendererD3D::setTextureStageMode(int32_t mode) {
    if (mode == textureStageMode || !device) return;
    textureStageMode = mode;
    if (mode == 0) {
        device->setStageState(0, gfx::StageState::colorOp, gfx::opModulate);
        device->setStageState(0, gfx::StageState::colorArg1, gfx::argTexture);
        device->setStageState(0, gfx::StageState::alphaOp, gfx::opModulate);
        device->setStageState(0, gfx::StageState::alphaArg1, gfx::argTexture);
    } else {
        device->setStageState(0, gfx::StageState::colorOp, gfx::opSelectArg1);
        device->setStageState(0, gfx::StageState::colorArg1, gfx::argDiffuse);
        device->setStageState(0, gfx::StageState::alphaOp, gfx::opSelectArg1);
        device->setStageState(0, gfx::StageState::alphaArg1, gfx::argDiffuse);
    }
}

// The same mode applies to both axes.
void RendererD3D::setTextureAddress(uint32_t mode) {
    if (mode == textureAddress || !device) return;
    textureAddress = mode;
    device->setSamplerState(0, gfx::SamplerState::addressU, mode);
    device->setSamplerState(0, gfx::SamplerState::addressV, mode);
}

// Only a BufferD3D with a surface is bound on the device. The base then stores the target and sets
// its projection.
void RendererD3D::setRenderTarget(const boost::shared_ptr<iRenderTarget>& target) {
    if (target != currentTarget && device) {
        if (auto buffer = boost::dynamic_pointer_cast<BufferD3D>(target)) {
            if (std::shared_ptr<gfx::Surface> surface = buffer->getSurface()) device->setRenderTarget(surface);
        }
    }
    Renderer::setRenderTarget(target);
}

// A non-empty image binds itself; empty unbinds stage 0. The base stamps the image's last use so
// purgeIdle keeps it.
void RendererD3D::setTexture(const boost::shared_ptr<ImageData>& image) {
    if (image != currentTexture) {
        if (image) {
            image->bind();
        } else if (device) {
            device->setTexture(0, nullptr);
        }
    }
    Renderer::setTexture(image);
}

// For example, flags 2 with zBuffer off maps to no device flag, so the device is not called.
void RendererD3D::clear(const Color& color, int32_t flags) {
    uint32_t deviceFlags = 0;
    if (flags & kClearColor) deviceFlags |= gfx::clearTarget;
    if ((flags & kClearDepth) && zBuffer) deviceFlags |= gfx::clearDepth;
    if (deviceFlags != 0 && device) device->clear(deviceFlags, color.pack(), 1.0f);
}

// ---- Drawing ---------------------------------------------------------------------------------

void RendererD3D::drawRecord(const DrawRecord& record) {
    // While lost, every record is dropped, so draw contexts can keep filling buffers without
    // errors.
    if (isLost() || !device) return;
    if (record.kind == DrawRecord::kClear) {
        clear(record.color, kClearColor);
        return;
    }
    // States are set before the kind is checked, so line records get the same blend, stage and
    // shader states.
    setBlendMode(record.blendMode);
    setAlphaBlend(record.alphaBlend);
    setTextureStageMode(record.texture ? 0 : 1);
    setFirstShader(record.firstShader);
    setSecondShader(record.secondShader);
    if (record.kind == DrawRecord::kTriangles) {
        // Pixels being written must not be drawn half-done.
        if (record.texture && record.texture->lockCount > 0) return;
        setTexture(record.texture);
        // texCoordsInUnit comes from recordFilled. Coordinates outside 0..1 switch to mirroring,
        // and clamping returns for the next record inside the square.
        if (record.texture) setTextureAddress(record.texCoordsInUnit ? gfx::addressClamp : gfx::addressMirror);
        switch (record.form) {
            case DrawRecord::kList:
                // Triangles are indexCount / 3. For example, 5 indices draw 1 triangle, and fewer
                // than 3 draw nothing.
                if (record.indexCount / 3 < 1) return;
                device->drawIndexedPrimitive(gfx::PrimitiveType::triangleList, 0, record.firstVertex,
                                             record.vertexCount, record.firstIndex, record.indexCount / 3);
                break;
            case DrawRecord::kStrip:
                // A strip or fan of n vertices is n - 2 triangles: 4 vertices give 2, and 2 or
                // fewer draw nothing.
                if (record.vertexCount - 2 < 1) return;
                device->drawPrimitive(gfx::PrimitiveType::triangleStrip, record.firstVertex, record.vertexCount - 2);
                break;
            case DrawRecord::kFan:
                if (record.vertexCount - 2 < 1) return;
                device->drawPrimitive(gfx::PrimitiveType::triangleFan, record.firstVertex, record.vertexCount - 2);
                break;
            default: break;
        }
    } else if (record.kind == DrawRecord::kLines) {
        switch (record.form) {
            case DrawRecord::kList: {
                // Pairs of vertices: 5 vertices give 2 lines, and the last one is left over.
                const auto lines = static_cast<int32_t>(static_cast<uint32_t>(record.vertexCount) / 2);
                if (lines < 1) return;
                device->drawPrimitive(gfx::PrimitiveType::lineList, record.firstVertex, lines);
                break;
            }
            case DrawRecord::kStrip:
                // A line strip of n vertices is n - 1 lines.
                if (record.vertexCount - 1 < 1) return;
                device->drawPrimitive(gfx::PrimitiveType::lineStrip, record.firstVertex, record.vertexCount - 1);
                break;
            default: break;
        }
    }
}

// ---- Resources -------------------------------------------------------------------------------

boost::shared_ptr<ImageData> RendererD3D::createImageData(const utf8string& name, int32_t option, int32_t width,
                                                          int32_t height, bool clearIt, bool registerIt) {
    (void)option;  // passed through from image resources; nothing here depends on it
    // An empty answer means a missing device or a size the device rejects. The texture gets the
    // padded size while the image keeps the asked size.
    if (!device || !textureSizeAllowed(width, height)) return {};
    int32_t paddedWidth = width;
    int32_t paddedHeight = height;
    padTextureSize(paddedWidth, paddedHeight);
    std::shared_ptr<gfx::Texture> texture;
    // A managed texture, which the device layer can restore on its own, unlike render textures in
    // the default pool.
    if (device->createTexture(paddedWidth, paddedHeight, 0, gfx::Format::a8r8g8b8, gfx::Pool::managed, texture) !=
            gfx::Result::ok ||
        !texture) {
        return {};
    }
    boost::shared_ptr<ImageData> image(
        new ImageDataD3D(this, name, std::move(texture), width, height, paddedWidth, paddedHeight));
    if (clearIt) image->clear();
    if (registerIt) registerImageData(image);
    return image;
}

boost::shared_ptr<ImageData> RendererD3D::createRenderTexture(const utf8string& name, int32_t width, int32_t height,
                                                              bool alpha, bool clearIt, bool registerIt) {
    if (!device || !textureSizeAllowed(width, height)) return {};
    int32_t paddedWidth = width;
    int32_t paddedHeight = height;
    padTextureSize(paddedWidth, paddedHeight);
    const gfx::Format format = alpha ? gfx::Format::a8r8g8b8 : gfx::Format::x8r8g8b8;
    std::shared_ptr<gfx::Texture> texture;
    const gfx::Result made =
        device->createTexture(paddedWidth, paddedHeight, gfx::usageRenderTarget, format, gfx::Pool::deviceDefault, texture);
    // Only an out-of-memory answer or a missing texture stops here; the surfaces below decide the
    // rest.
    if (made == gfx::Result::outOfVideoMemory || !texture) return {};
    std::shared_ptr<gfx::Surface> systemCopy;
    std::shared_ptr<gfx::Surface> level;
    // Without its lasting copy or its render surface the texture could be neither written
    // nor drawn into.
    if (device->createOffscreenSurface(paddedWidth, paddedHeight, format, systemCopy) != gfx::Result::ok ||
        !systemCopy || texture->getSurface(level) != gfx::Result::ok || !level) {
        return {};
    }
    boost::shared_ptr<ImageDataBufferD3D> image(new ImageDataBufferD3D(
        this, name, std::move(level), std::move(texture), std::move(systemCopy), width, height, paddedWidth,
        paddedHeight, format));
    // Records whether the texture was made with an alpha channel.
    image->alpha = alpha;
    if (clearIt) image->clear();
    if (registerIt) registerImageData(image);
    return image;
}

// Copies the device's back buffer into a new system surface. The size is taken from
// backBufferTarget, and the image has no texture of its own.
boost::shared_ptr<ImageData> RendererD3D::grabBackBuffer() {
    if (!device || !backBufferTarget) return {};
    std::shared_ptr<gfx::Surface> back;
    if (device->getBackBuffer(back) != gfx::Result::ok || !back) return {};
    const int32_t width = backBufferTarget->width;
    const int32_t height = backBufferTarget->height;
    std::shared_ptr<gfx::Surface> systemCopy;
    if (device->createOffscreenSurface(width, height, presentParameters.backBufferFormat, systemCopy) !=
            gfx::Result::ok ||
        !systemCopy) {
        return {};
    }
    boost::shared_ptr<ImageDataBufferD3D> image(new ImageDataBufferD3D(
        this, "BackBuffer", back, nullptr, systemCopy, width, height, width, height, presentParameters.backBufferFormat));
    // The copy happens after the image is made, so it wraps the surface that receives the pixels.
    device->getRenderTargetData(*back, *systemCopy);
    back.reset();
    registerImageData(image);
    return image;
}

void RendererD3D::evictManagedResources() {
    if (device) device->evictManagedResources();
}

// The frame is taken from the window's current custom cursor; without a cursor it is empty.
boost::shared_ptr<ImageFrame> RendererD3D::getCursorImage() const {
    boost::shared_ptr<CustomCursor> cursor = window ? window->getCurrentCustomCursor() : nullptr;
    return cursor ? getCurrentFrame(*cursor) : boost::shared_ptr<ImageFrame>();
}

// Copies the cursor frame's pixels into a surface for the device's cursor, from the device's back
// buffer format independent system memory. It does nothing without a shown custom cursor.
void RendererD3D::updateCursor() {
    if (!device || !window || !window->isCustomCursorShown()) return;
    boost::shared_ptr<ImageFrame> frame = getCursorImage();
    if (!frame || !frame->imageData || frame->rect.width <= 0 || frame->rect.height <= 0) return;
    // The device takes a whole surface, so the frame's own rectangle is copied out of its texture.
    std::shared_ptr<gfx::Surface> surface;
    if (device->createOffscreenSurface(frame->rect.width, frame->rect.height, gfx::Format::a8r8g8b8, surface) !=
            gfx::Result::ok ||
        !surface) {
        return;
    }
    ImageData& data = *frame->imageData;
    const int32_t width = frame->rect.width, height = frame->rect.height;
    // The frame rectangle must lie inside the larger of the image's and the texture's size before
    // any pixel is read.
    if (frame->rect.x < 0 || frame->rect.y < 0 || frame->rect.x + width > std::max(data.width, data.textureWidth) ||
        frame->rect.y + height > std::max(data.height, data.textureHeight)) {
        return;
    }
    // Every later failure still reaches unlock, so the image is never left locked.
    if (!data.lock(Lockable::kRead)) return;
    const uint8_t* from = frame->firstPixel();
    gfx::LockedRect out;
    const bool ready = from && surface->lock(0, out) == gfx::Result::ok;
    if (ready) {
        // Row by row, because the two pitches differ. For example, a 32 x 32 frame copies 32 rows
        // of 128 bytes each.
        for (int32_t y = 0; y < height; ++y) {
            std::memcpy(out.bits + static_cast<ptrdiff_t>(y) * out.pitch, from + static_cast<ptrdiff_t>(y) * data.pitch,
                        static_cast<size_t>(width) * 4);
        }
        surface->unlock();
    }
    data.unlock();
    if (!ready) return;
    boost::shared_ptr<CustomCursor> cursor = window->getCurrentCustomCursor();
    const int32_t hotX = cursor ? static_cast<int32_t>(cursor->hotSpot.x) : 0;
    const int32_t hotY = cursor ? static_cast<int32_t>(cursor->hotSpot.y) : 0;
    // The hot spot is cut to whole pixels; with no cursor left it is 0, 0.
    device->setCursorImage(hotX, hotY, *surface);
}

}  // namespace QV
