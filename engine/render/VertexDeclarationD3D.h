#pragma once
#include <memory>

namespace platform::gfx {
class VertexDeclaration;
}

namespace QV {
class RendererD3D;

// The frame buffers' vertex format on the device: position (three floats), colour (a 0xAARRGGBB
// word) and texture coordinates (two floats), 24 bytes in one stream. Main thread only.
class VertexDeclarationD3D {
public:
    // Made on the renderer's device; without one it holds nothing.
    explicit VertexDeclarationD3D(RendererD3D* renderer);
    ~VertexDeclarationD3D();
    VertexDeclarationD3D(const VertexDeclarationD3D&) = delete;
    VertexDeclarationD3D& operator=(const VertexDeclarationD3D&) = delete;

    void release() { declaration.reset(); }
    const std::shared_ptr<platform::gfx::VertexDeclaration>& get() const { return declaration; }

private:
    std::shared_ptr<platform::gfx::VertexDeclaration> declaration;
};

}  // namespace QV
