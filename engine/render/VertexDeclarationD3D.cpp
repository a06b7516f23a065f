// The frame buffers' vertex declaration; see VertexDeclarationD3D.h.
#include "engine/render/VertexDeclarationD3D.h"

#include "engine/render/RendererD3D.h"
#include "platform/gfx/Buffers.h"
#include "platform/gfx/Device.h"

namespace QV {

VertexDeclarationD3D::VertexDeclarationD3D(RendererD3D* renderer) {
    // Position (float3 at 0), colour (0xAARRGGBB at 12), texture coordinates (float2 at 16).
    if (renderer && renderer->getDevice()) {
        renderer->getDevice()->createVertexDeclaration(platform::gfx::VertexLayout::positionColorTexture,
                                                       declaration);
    }
}

VertexDeclarationD3D::~VertexDeclarationD3D() { declaration.reset(); }

}  // namespace QV
