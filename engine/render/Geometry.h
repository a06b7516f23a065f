#pragma once
#include <cstdint>

#include "engine/core/Point.h"
#include "engine/core/QVVector.h"
#include "engine/render/ClippedQuad.h"
#include "engine/render/Fans.h"
#include "engine/render/PolygonF.h"
#include "engine/render/Quad.h"
#include "engine/render/Vertex.h"

// Clipping of quads against clip shapes, intersection of clip shapes, outline inset and path
// smoothing. Triangles and fans are wound clockwise on screen (y down), like a quad's corners;
// the inner side of an edge a→b is where classifyPoint says kInside.
// Pure functions over their arguments; safe from any thread on distinct data.
namespace QV::Geometry {

using PointF = Point_t<float>;

// Tolerances: parallel segments, parameter ranges and orientation; points closer than
// kMergeDistance on both axes are one point.
inline constexpr double kCrossingEpsilon = 1e-10;
inline constexpr float kMergeDistance = 0.001f;

// Attribute masks (Vertex::Field bits): which attributes clipped vertices carry. Texture
// coordinates need both kU and kV, colours both kRGB and kAlpha; positions are always set.
inline constexpr uint32_t kPositionsOnly = Vertex::kX | Vertex::kY;
inline constexpr uint32_t kColorsAndTexture = Vertex::kRGB | Vertex::kAlpha | Vertex::kU | Vertex::kV;

// What clipTest says about a quad and a shape.
enum ClipTestResult : int32_t {
    kClipInside = 0,   // wholly inside the shape's rectangle: draw unclipped
    kClipHidden = 1,   // nothing visible
    kClipPartial = 2,  // must be clipped
};

int32_t clipTest(Quad& quad, const ClipShape& shape);

// Fills result with the visible part of the quad: the whole quad when it lies inside the
// shape's rectangle; the quad cut to the overlap (attributes interpolated at the new corners)
// when it is a plain rectangle and the shape has a rectangle; otherwise convex parts, each half
// of the quad clipped against each triangle of each fan.
void clipQuadToPolygon(Quad& quad, const ClipShape& shape, ClippedQuad& result,
                       uint32_t mask = kColorsAndTexture);

// The parts of a quad given as four corners in quad order, without the rectangle short cuts.
void clipVertexFan(const Vertex (&fan)[4], const ClipShape& shape, ClippedQuad& result,
                   uint32_t mask = kColorsAndTexture);

// result = the intersection of a and b (result may be a or b): the overlap rectangle when both
// are rectangles, else one fan per non-empty triangle-triangle intersection.
void buildClipFans(ClipShape& result, const ClipShape& a, const ClipShape& b);

// Appends the convex intersection of two triangles to fan, wound like them. Triangles that
// only touch give nothing.
void intersectTriangles(const PointF (&a)[3], const PointF (&b)[3], QVVector<PointF>& fan);

// Appends the part of triangle a inside triangle b to polygon, attributes interpolated by mask.
void clipTriangle(const Vertex (&a)[3], const PointF (&b)[3], PolygonF& polygon,
                  uint32_t mask = kColorsAndTexture);

// Every point of u lies inside t or on its edges.
bool triangleContains(const PointF (&t)[3], const PointF (&u)[3]);

struct Crossing {
    PointF point;
    bool beyondStart = false;  // the crossing is not at a itself
};
// Whether segment c→d crosses segment a→b entering a→b's inner side (each segment holds its
// start, not its end). On true, out (when given) gets the crossing point on a→b.
bool segmentCrossing(const PointF& a, const PointF& b, const PointF& c, const PointF& d, Crossing* out);

// Moves the corners on the leftward and downward edges one unit inwards, so a one-unit outline
// of a rectangle covers its pixels and no more.
void insetOutline(Quad& quad);

// Replaces result by the path smoothed with cubic Hermite segments from point start to point
// end (both kept within the path), each segment cut into subdivisions pieces: (end − start) ×
// subdivisions + 1 points on an open path. A closed path wraps round (from start to start is
// the whole loop); an open path with start ≥ end gives its start point alone. With sharp, the
// tangents at start and end are zero; otherwise the end tangents wrap round the path. A path
// of fewer than 2 points comes back unchanged. result may be path.
void smoothPath(const PolygonF& path, PolygonF& result, int start, int end, int subdivisions, bool sharp);

// i wrapped into 0 .. size − 1 (negative i counts from the end); 0 for an empty polygon.
int modulo(const PolygonF& polygon, int i);

}  // namespace QV::Geometry
