// A renderer without device for draw-context and render-task tests: frame buffers in memory
// and one log line per call the draw context makes, so a test reads the protocol of a frame.
#pragma once
#include <boost/enable_shared_from_this.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "engine/render/Graphics.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/VertexBuffer.h"

namespace QV::test {

using Log = std::vector<std::string>;

inline std::string joined(const Log& log) {
    std::string text;
    for (const std::string& entry : log) text += (text.empty() ? "" : " | ") + entry;
    return text;
}

// A frame buffer in memory. Logs "lock <name> <mode>" and "unlock <name>" for the device-level
// lock and unlock only; a discarding lock empties it even when the lock then fails.
template <typename Base>
class MemoryBuffer : public Base {
public:
    MemoryBuffer(const char* bufferName, int32_t stride, int32_t count, Log& sharedLog)
        : Base(stride, count), name(bufferName), bytes(static_cast<size_t>(stride) * count), log(sharedLog) {}

    void* getData() override { return this->lockCount > 0 ? bytes.data() : nullptr; }
    void releaseBuffer() override {}

    bool failLocks = false;

protected:
    bool doLock(int32_t mode) override {
        if (mode & Lockable::kDiscard) this->used = 0;
        log.push_back("lock " + name + " " + std::to_string(mode));
        return !failLocks;
    }
    bool doUnlock() override {
        log.push_back("unlock " + name);
        return true;
    }

private:
    std::string name;
    std::vector<uint8_t> bytes;
    Log& log;
};

// A target that logs its draw brackets; `ready` answers isReady.
class ProbeTarget : public iRenderTarget, public boost::enable_shared_from_this<ProbeTarget> {
public:
    ProbeTarget(const char* targetName, int32_t width, int32_t height, Renderer* owner, Log& sharedLog)
        : iRenderTarget(width, height), name(targetName), renderer(owner), log(sharedLog) {}

    void beginDraw() override { log.push_back("beginDraw " + name); }
    void endDraw() override { log.push_back("endDraw " + name); }
    bool isReady() override { return ready; }
    boost::shared_ptr<Graphics> createGraphics() override {
        return boost::make_shared<Graphics>(renderer, shared_from_this());
    }

    std::string name;
    bool ready = true;

private:
    Renderer* renderer;
    Log& log;
};

// Logs the draw context's calls; drawRecord logs the record as
// "draw <kind>/<form> v<first>+<count> i<first>+<count>". The back buffer is a ProbeTarget
// named "back" with a draw context, as after init.
class RecordingRenderer : public Renderer {
public:
    explicit RecordingRenderer(GameWindow* gameWindow = nullptr, int32_t vertexCount = 1000,
                               int32_t indexCount = 1500)
        : Renderer(gameWindow) {
        vertexBuffer = boost::make_shared<MemoryBuffer<VertexBuffer>>("v", 24, vertexCount, log);
        indexBuffer = boost::make_shared<MemoryBuffer<IndexBuffer>>("i", 2, indexCount, log);
        setBackBuffer(makeTarget("back", 800, 600));
    }
    ~RecordingRenderer() override { setBackBuffer({}); }

    boost::shared_ptr<ProbeTarget> makeTarget(const char* name, int32_t width, int32_t height) {
        return boost::make_shared<ProbeTarget>(name, width, height, this, log);
    }
    MemoryBuffer<VertexBuffer>& vertices() { return static_cast<MemoryBuffer<VertexBuffer>&>(*vertexBuffer); }
    MemoryBuffer<IndexBuffer>& indices() { return static_cast<MemoryBuffer<IndexBuffer>&>(*indexBuffer); }

    int32_t init() override { return 0; }
    int32_t reset() override { return 0; }
    int32_t getDeviceStatus() override { return 0; }
    void setProjection(float, float) override {}
    void applyTransforms() override {}
    void beginScene() override { log.push_back("beginScene"); }
    bool endScene() override {
        log.push_back("endScene");
        return endSceneResult;
    }
    void present() override { log.push_back("present"); }
    void recover() override {}
    bool isLost() override { return lost; }
    bool checkLost() override { return lost; }
    void setLost() override { lost = true; }
    void setBlendMode(int32_t) override {}
    void setAlphaBlend(bool) override {}
    void setRenderTarget(const boost::shared_ptr<iRenderTarget>& target) override {
        Renderer::setRenderTarget(target);
        auto probe = boost::dynamic_pointer_cast<ProbeTarget>(target);
        log.push_back("setRenderTarget " + (probe ? probe->name : std::string(target ? "?" : "none")));
    }
    void clear(const Color&, int32_t) override {}
    void drawRecord(const DrawRecord& r) override {
        log.push_back("draw " + std::to_string(r.kind) + "/" + std::to_string(r.form) + " v" +
                      std::to_string(r.firstVertex) + "+" + std::to_string(r.vertexCount) + " i" +
                      std::to_string(r.firstIndex) + "+" + std::to_string(r.indexCount));
    }
    boost::shared_ptr<ImageData> createImageData(const utf8string&, int32_t, int32_t, int32_t, bool, bool) override {
        return {};
    }
    boost::shared_ptr<ImageData> createRenderTexture(const utf8string&, int32_t, int32_t, bool, bool, bool) override {
        return {};
    }
    boost::shared_ptr<ImageData> grabBackBuffer() override { return {}; }
    ShaderHandle createVertexShader(const utf8string&) override { return {}; }
    ShaderHandle createPixelShader(const utf8string&) override { return {}; }

    Log log;
    bool endSceneResult = true;
    bool lost = false;
};

}  // namespace QV::test
