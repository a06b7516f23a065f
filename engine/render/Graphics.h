#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/core/Color.h"
#include "engine/core/Matrix3x3.h"
#include "engine/core/QVVector.h"
#include "engine/render/ClippedQuad.h"
#include "engine/render/DrawRecord.h"
#include "engine/render/Fans.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/Quad.h"
#include "engine/render/Rectangle.h"

namespace QV {
class Renderer;
class iRenderTarget;

// The draw context of one render target (the back buffer or a render texture). Between begin
// and end, requests write their vertices and indices straight into the renderer's locked frame
// buffers and describe each draw call in a record; end merges neighbouring compatible records
// and hands them to the renderer. The stacks carry what the draw walk pushes around each
// subtree. A context for a render texture may be begun and ended while the back buffer's
// context is drawing; it must end first.
// The context is itself a render state: before drawing a node it copies the node's state in
// (setSettings), then draws by its draw style.
// Owned through a shared pointer (the renderer owns the back buffer's); holds its target. The
// renderer is borrowed and must outlive the context. Main thread only.
class Graphics : public GraphicsSettings, public BaseObject {
public:
    // The records a new context builds, and how many more it builds whenever they run out.
    static constexpr int32_t kInitialRecords = 20;
    static constexpr int32_t kRecordGrowth = 100;
    // How far the base clip shape reaches beyond the viewport on every side, in units.
    static constexpr float kBaseClipMargin = 1024.0f;

    // Empty stacks but for the base clip shape; kInitialRecords default records.
    Graphics(Renderer* renderer, const boost::shared_ptr<iRenderTarget>& target);
    ~Graphics() override;
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Starts a frame, or a nested drawing while another context is drawing. The first context
    // locks both frame buffers, discarding what they held; false (and nothing changes) when
    // that fails: the renderer is then lost, requests take no record and end returns true.
    // Sets the viewport (units) and the pixel viewport, and the base clip shape to the
    // viewport grown by kBaseClipMargin.
    bool begin();
    // Unlocks the frame buffers and, when records were filled and the target is ready, draws
    // them into it (merging compatible neighbours). A nested context then locks the buffers
    // again, so the outer one keeps writing after its vertices; the outermost one makes the
    // back buffer the render target again. False only when the renderer's endScene failed.
    bool end();

    // The record for a request of v vertices and i indices, at the frame buffers' fill
    // positions, which advance. When the buffers are not locked or lack room (the last index
    // place is never used), the record has no vertex buffer and no counts and is not taken:
    // the caller draws nothing. Other fields keep what the slot held; the caller sets kind,
    // form, texture, shaders, blend mode and alpha blending. The reference holds until the next
    // allocRecord (the records may move when they grow).
    DrawRecord& allocRecord(int32_t v, int32_t i);

    // The render state: the whole state of the thing drawn next, and its position.
    void copyFrom(const GraphicsSettings& other) override;
    void setSettings(const GraphicsSettings& settings) { copyFrom(settings); }
    // The render state's reset; the position back to 0.
    void reset() override;
    // The current transform into m (which comes in as the identity): the top of the transform
    // stack unless "ignoreParentsTransform", then the state's own transform, then with
    // "roundPos" the translation rounded to whole units (halves down). False when m stayed
    // the identity it came in as.
    bool applyTransform(Matrix3x3& m) override;
    bool getTransform(Matrix3x3& m) { return applyTransform(m); }
    float getX() const override { return positionX; }
    float getY() const override { return positionY; }

    // Draws by the draw style: "image" the current frame, "color" drawColor, "lines"
    // drawOutline with the inset.
    void draw();
    // The quad filled with the current colour (clipped, not culled).
    void drawColor();
    // The quad's outline as one closed line strip; inset keeps a one-unit line inside it.
    void drawOutline(bool inset);
    // One line in the current colour, through the current transform.
    void drawLine(float x1, float y1, float x2, float y2);
    // The rectangle, through the current transform, filled with the current colour.
    void fillRect(const Rectangle_t<float>& rect);
    // The top of the colour stack times the own colour (the own one on an empty stack), with
    // the own alpha or RGB put back by "ignoreParentsAlpha" / "ignoreParentsColor".
    Color getCurrentColor() const;

    // The colour stack: pushColor pushes top × c; pushColorRGB keeps the top's alpha; pushAlpha
    // scales only the alpha. On an empty stack: c, (1, r, g, b), white with alpha a.
    void pushColor(const Color& c);
    void pushColorRGB(float r, float g, float b);
    void pushAlpha(float a);
    void popColor();
    const QVVector<Color>& getColorStack() const { return colorStack; }

    // Pushes a deep copy of the shape, moved by the top of the transform stack (a turning or
    // skewing transform drops its rectangle), intersected with the top unless only the base
    // shape is on the stack.
    void pushClipShape(const boost::shared_ptr<ClipShape>& shape);
    void pushClipRect(const Rectangle_t<float>& rect);
    // Never removes the base shape.
    void popClip();

    // The shader stacks. The current shader is the own one; without one, the top of its stack
    // unless "ignoreParentsShader".
    void pushFirstShader(const ShaderHandle& shader);
    void pushSecondShader(const ShaderHandle& shader);
    void popFirstShader();
    void popSecondShader();
    ShaderHandle currentFirstShader() const;
    ShaderHandle currentSecondShader() const;

    // The transform stack: pushTransform pushes top × m (m alone on an empty stack), so m
    // applies before what the ancestors pushed; pushAbsoluteTransform pushes m unchanged.
    void pushTransform(const Matrix3x3& m);
    void pushTranslation(float x, float y);
    void pushAbsoluteTransform(const Matrix3x3& m);
    // Nothing on an empty stack.
    void popTransform();

    const boost::shared_ptr<iRenderTarget>& getTarget() const { return target; }
    Renderer* getRenderer() const { return renderer; }
    // Units, and units times the window's unit scale; both set by begin.
    const Rectangle_t<float>& getViewport() const { return viewport; }
    const Rectangle_t<float>& getPixelViewport() const { return pixelViewport; }
    const QVVector<Matrix3x3>& getTransformStack() const { return transformStack; }
    const QVVector<boost::shared_ptr<ClipShape>>& getClipStack() const { return clipStack; }
    // The records built so far (never fewer than kInitialRecords); the first
    // getUsedRecords() of them were filled since begin.
    const QVVector<DrawRecord>& getRecords() const { return records; }
    int32_t getUsedRecords() const { return usedRecords; }

    // The contexts between begin and end, in begin order. One list for the process.
    static const QVVector<Graphics*>& getActiveContexts();

private:
    // Draws the used records, each run of mergeable neighbours as one record.
    void flush();

    // The work quad from the state's quad, trimmed to the frame's stored pixels when asked,
    // through the current transform; false without a quad.
    bool buildQuad(bool trim);
    // 0 no clipping, 1 nothing visible, 2 clipping needed (flag 0x10000: never clipped).
    int32_t clipClass();
    // The work quad, unclipped or clipped against the top clip shape.
    void drawWorkQuad(bool clip, bool alphaBlend, uint32_t mask, bool textured);
    void drawQuad(Quad& quad, bool alphaBlend, bool textured);
    void drawPolygons(bool alphaBlend, bool textured);
    // Kind, form, texture, shaders, blend mode and alpha blending of a request's record.
    void describe(DrawRecord& record, int32_t kind, int32_t form, bool textured, bool alphaBlend);

    boost::shared_ptr<iRenderTarget> target;
    Renderer* renderer;  // not owned
    QVVector<boost::shared_ptr<ClipShape>> clipStack;  // entry 0: the base shape
    QVVector<Matrix3x3> transformStack;
    Rectangle_t<float> viewport;
    Rectangle_t<float> pixelViewport;
    QVVector<DrawRecord> records;
    int32_t usedRecords = 0;
    QVVector<Color> colorStack;
    QVVector<ShaderHandle> firstShaderStack;
    QVVector<ShaderHandle> secondShaderStack;
    Quad workQuad;
    ClippedQuad clipResult;
    float positionX = 0.0f;
    float positionY = 0.0f;
};

}  // namespace QV
