// The draw context's frame: begin, the records, the merge at end, and the transform stack.
#include "engine/render/Graphics.h"

#include <boost/make_shared.hpp>

#include <algorithm>

#include "engine/render/IndexBuffer.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/VertexBuffer.h"
#include "engine/window/GameWindow.h"

namespace QV {
namespace {

QVVector<Graphics*>& activeContexts() {
    static QVVector<Graphics*> contexts;
    return contexts;
}

// Whether record b can be drawn by the same call as a, which ends right before it. Besides the
// state, b's vertices and indices must follow a's in the buffers: a nested context's drawing
// between two records of its outer context leaves a gap that merging would draw over.
bool canMerge(const DrawRecord& a, const DrawRecord& b) {
    // Records merge only when they share both buffers and the kind; every other check below also
    // needs the ranges to be back to back.
    if (a.vertexBuffer != b.vertexBuffer || a.indexBuffer != b.indexBuffer || a.kind != b.kind) return false;
    // For example, a that starts at vertex 10 with 4 vertices can only take a b that starts at
    // vertex 14.
    if (b.firstVertex != a.firstVertex + a.vertexCount) return false;
    // Index ranges are checked only when a has an index buffer; the equality above means b then
    // has one too.
    if (a.indexBuffer && b.firstIndex != a.firstIndex + a.indexCount) return false;
    // Clear records merge on an equal colour alone; texture, shaders and blending play no part for
    // them.
    if (a.kind == DrawRecord::kClear) return a.color == b.color;
    // Only list records merge, since joining two strips would add a segment from the end of one to
    // the start of the next.
    return a.texture == b.texture && a.blendMode == b.blendMode && a.alphaBlend == b.alphaBlend &&
           a.form == DrawRecord::kList && b.form == DrawRecord::kList && a.firstShader == b.firstShader &&
           a.secondShader == b.secondShader;
}

}  // namespace

Graphics::Graphics(Renderer* owner, const boost::shared_ptr<iRenderTarget>& drawTarget)
    : target(drawTarget), renderer(owner) {
    // Entry 0 is the base clip shape, which popClip never removes; begin sets its rectangle each
    // frame.
    clipStack.push_back(boost::make_shared<ClipShape>());
    // Records are built up front, so allocRecord reuses slots instead of building a record on each
    // request.
    records.resize(kInitialRecords);
}

Graphics::~Graphics() = default;

const QVVector<Graphics*>& Graphics::getActiveContexts() { return activeContexts(); }

bool Graphics::begin() {
    QVVector<Graphics*>& contexts = activeContexts();
    // Only the outermost context locks with discard; a nested one finds the buffers already
    // locked, with the outer context's data in front.
    if (contexts.empty()) {
        // The frame starts over at the front of both buffers.
        if (!renderer->lockVertices(true)) return false;
        if (!renderer->lockIndices(true)) {
            // The vertex lock is undone, so a failed begin leaves nothing locked and does not join
            // the active list.
            renderer->unlockVertices();
            return false;
        }
    }
    usedRecords = 0;
    contexts.push_back(this);

    GameWindow* window = renderer->getWindow();
    // The viewport is the target's size, raised to the window's unit size when there is a window.
    // For example, a target of 800×600 with a window of 1024×768 units at scale 2 gives a 1024×768
    // viewport and a 2048×1536 pixel viewport.
    float width = target ? static_cast<float>(target->width) : 0.0f;
    float height = target ? static_cast<float>(target->height) : 0.0f;
    float scale = 1.0f;
    if (window) {
        width = std::max(width, window->getUnitWidth());
        height = std::max(height, window->getUnitHeight());
        scale = window->getUnitScale();
    }
    viewport = {0.0f, 0.0f, width, height};
    pixelViewport = {viewport.x * scale, viewport.y * scale, viewport.width * scale, viewport.height * scale};

    // The margin takes the sign of the size, so a negative width or height still grows outward.
    // For example, a 0,0,800,600 viewport gives a base shape of −1024,−1024,2848,2648.
    float e = viewport.width < 0 ? -kBaseClipMargin : kBaseClipMargin;
    float f = viewport.height < 0 ? -kBaseClipMargin : kBaseClipMargin;
    clipStack[0]->setRect({viewport.x - e, viewport.y - f, viewport.width + 2 * e, viewport.height + 2 * f});
    return true;
}

bool Graphics::end() {
    renderer->unlockVertices();
    renderer->unlockIndices();

    bool ok = true;
    bool discard = false;
    // With no records, or a target that is not ready, nothing is drawn and the records are simply
    // dropped.
    if (usedRecords > 0 && target && target->isReady()) {
        renderer->setRenderTarget(target);
        renderer->beginScene();
        target->beginDraw();
        flush();
        ok = renderer->endScene();
        // endDraw is called only after a successful endScene; a failure sets discard, so a nested
        // context's re-lock below throws away the buffers.
        if (ok) target->endDraw();
        discard = !ok;
    }
    usedRecords = 0;

    QVVector<Graphics*>& contexts = activeContexts();
    // Pops the last begun context, which must be this one; contexts end in reverse begin order.
    contexts.pop_back();
    if (!contexts.empty()) {
        // The outer context goes on writing after its own vertices, unless the device was lost.
        renderer->lockVertices(discard);
        renderer->lockIndices(discard);
    } else {
        renderer->setRenderTarget(renderer->getBackBufferTarget());
    }
    return ok;
}

DrawRecord& Graphics::allocRecord(int32_t v, int32_t i) {
    // When the slots run out, the records grow by kRecordGrowth; this may move them and invalidate
    // earlier references.
    if (usedRecords >= records.size()) records.resize(usedRecords + kRecordGrowth);
    DrawRecord& record = records[usedRecords];
    record.texCoordsInUnit = false;

    VertexBuffer* vertices = renderer->getVertexBuffer().get();
    IndexBuffer* indices = renderer->getIndexBuffer().get();
    bool verticesFit = v == 0 || (vertices && vertices->lockCount > 0 && vertices->used + v <= vertices->count);
    // Vertices may fill the buffer exactly, but indices use a strict test. For example, with 100
    // index places and 94 used, a request for 6 is refused.
    bool indicesFit = i == 0 || (indices && indices->lockCount > 0 && indices->used + i < indices->count);
    if (!verticesFit || !indicesFit) {
        // A refused record is not counted, so the next allocRecord reuses this slot.
        record.vertexCount = 0;
        record.firstVertex = 0;
        record.vertexBuffer = nullptr;
        record.indexCount = 0;
        record.firstIndex = 0;
        record.indexBuffer = nullptr;
        return record;
    }

    record.vertexCount = v;
    record.firstVertex = vertices ? vertices->used : 0;
    record.vertexBuffer = vertices;
    if (vertices) vertices->used += v;
    // A request without indices has no index buffer, so canMerge then compares only the vertex
    // ranges.
    if (i > 0) {
        record.indexCount = i;
        record.firstIndex = indices->used;
        record.indexBuffer = indices;
        indices->used += i;
    } else {
        record.indexCount = 0;
        record.firstIndex = 0;
        record.indexBuffer = nullptr;
    }
    ++usedRecords;
    return record;
}

void Graphics::flush() {
    int32_t j = 0;
    // Each run's counts are summed into its first record, which is then drawn whole. For example,
    // if records 0–2 merge and record 3 does not, record 0 is drawn with all three counts and j
    // jumps to 3. The records are changed in place; end resets usedRecords afterwards.
    while (j < usedRecords) {
        DrawRecord& run = records[j];
        int32_t k = j + 1;
        while (k < usedRecords && canMerge(run, records[k])) {
            run.vertexCount += records[k].vertexCount;
            run.indexCount += records[k].indexCount;
            run.texCoordsInUnit = run.texCoordsInUnit && records[k].texCoordsInUnit;
            ++k;
        }
        renderer->drawRecord(run);
        j = k;
    }
}

void Graphics::pushTransform(const Matrix3x3& m) {
    if (transformStack.empty()) {
        transformStack.push_back(m);
    } else {
        // The new top is the old top times m, so m acts on points before the transforms already on
        // the stack.
        transformStack.push_back(Matrix3x3::multiply(transformStack.back(), m));
    }
}

void Graphics::pushTranslation(float x, float y) {
    Matrix3x3 m;
    m.setTranslation(x, y);
    pushTransform(m);
}

// The pushed matrix ignores its ancestors, but later pushTransform calls still compose with it.
void Graphics::pushAbsoluteTransform(const Matrix3x3& m) { transformStack.push_back(m); }

void Graphics::popTransform() { transformStack.pop_back(); }

}  // namespace QV
