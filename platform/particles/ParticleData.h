#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::particles {

// What a particle file holds, as read: plain records owned by the loaded file. References between
// records are indices into the file's arrays, -1 for none (an identifier that matched nothing).
// Values the simulation has no use for are kept in file order all the same.

struct CurveKey {
    float time = 0;
    float value = 0;
    std::array<float, 5> further{};  // not used by sampling
};

// A keyed scalar function of time. A curve without keys counts as absent (see Sampling.h).
struct Curve {
    std::vector<CurveKey> keys;
    bool smooth = false;
};

struct GradientKey {
    float time = 0;
    float red = 0, green = 0, blue = 0, alpha = 0;
};

// A layer's colour over a particle's life.
struct Gradient {
    std::vector<GradientKey> keys;
    uint32_t repeat = 0;  // 0 and 1: once over a life
    bool random = false;  // each particle keeps one colour from a random point
};

struct EmbeddedBitmap {
    uint32_t id = 0;
    std::vector<uint8_t> data;  // a complete PNG, JPEG or TGA file
};

struct TextureMap {
    std::array<uint32_t, 5> values{};
    uint32_t bitmapId = 0;
    int bitmap = -1;
};

struct Material {
    uint32_t id = 0;
    std::array<uint32_t, 13> values{};
    std::optional<TextureMap> maps[2];
};

struct TextureChannel {
    std::vector<std::array<float, 2>> vertices;  // u, v
    std::vector<std::array<uint32_t, 3>> faces;  // indices into vertices; channel 0 parallels the faces
};

struct GeometryObject {
    uint32_t id = 0;
    std::array<float, 12> transform{};
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<uint32_t, 3>> faces;
    std::vector<TextureChannel> channels;
    uint32_t materialId = 0;
    int material = -1;
};

struct GeometryNode {
    uint32_t id = 0;
    uint32_t objectId = 0;
    int object = -1;
    std::array<float, 3> scale{};
};

struct ShapeFrame {
    std::vector<uint8_t> data;  // embedded image; may be empty
    float width = 0;
    float height = 0;
};

// A particle image with its animation frames.
struct Shape {
    uint32_t id = 0;
    std::vector<ShapeFrame> frames;
    uint32_t loops = 0;  // 0: endless
    float frameRate = 0;
    bool reverse = false;
    bool pingPong = false;
};

struct MeshEntry {
    uint32_t nodeId = 0;
    int node = -1;
    uint32_t weight = 0;
    float scale = 1;
    bool randomOrientation = false;
};

// Emitter curves in file order (E1 to E19).
enum EmitterCurve {
    eLife, eSize, eRate, eSpin, eVelocity, eVisibility, eWander, eDirection, eSpread, eWeight, eSizeFactor,
    eShapeAngle, eShapeSize, eColourMix, eDrift, eBirthValue, eOrbit, ePull, eMeshSpin, kEmitterCurves
};

// Layer curves in file order (L1 to L38).
enum LayerCurve {
    lLife, lSize, lSpin, lVelocity, lRate, lVisibility, lWander, lLifeVariation, lSizeVariation, lRateVariation,
    lWanderVariation, lVelocityVariation, lSizeOverLife, lWanderOverLife, lVelocityOverLife, lSpinOverLife, lWeight,
    lWeightOverLife, lWeightVariation, lDrift, lDriftVariation, lDriftOverLife, lVisibilityOverLife, lBirthValue,
    lBirthValueVariation, lUnused26, lElevationA, lElevationB, lOrbit, lPull, lUnused31, lUnused32, lOrbitOverLife,
    lPullOverLife, lSpinVariation, lMeshSpin, lMeshSpinVariation, lMeshSpinOverLife, kLayerCurves
};

// Layer flag bits.
inline constexpr uint32_t kLayerBurst = 1;
inline constexpr uint32_t kLayerImmortal = 2;
inline constexpr uint32_t kLayerRandomSpin = 4;

struct EmitterTemplate;

struct LayerTemplate {
    int shape = -1;  // index into the file's shapes
    bool destinationBlend = false;  // destination factor 1 (else 5); always drawn oldest first
    uint32_t rotationMode = 0;  // 0: direction of motion + angle; 1: random; 2: the angle
    int32_t rotationAngle = 0;  // whole degrees
    bool flipHorizontal = false;
    bool flipVertical = false;
    uint32_t flags = 0;
    Gradient colour;
    std::array<Curve, kLayerCurves> curves;
    float attachment = 0;  // 0: particles stay where born; 1: they follow the emitter
    bool newestFirst = false;
    std::vector<std::unique_ptr<EmitterTemplate>> nested;
    uint32_t orientationMode = 0;
    std::array<float, 3> rotation{};
    std::vector<MeshEntry> meshes;
    bool sourceBlend = false;  // source factor 4 (else 1)
    uint32_t burstCount = 0;
    float pivotX = 0;
    float pivotY = 0;
};

// Birth shapes (any value above 1 is a circle).
enum BirthShape : uint32_t { kBirthPoint = 0, kBirthLine = 1 };

// Spawn modes of a nested emitter.
enum SpawnMode : uint32_t { kSpawnAtBirth = 0, kSpawnAtDeath = 1 };

// An emitter as the file describes it: a template that instances copy their settings from.
struct EmitterTemplate {
    std::array<Curve, kEmitterCurves> curves;
    float driftX = 0;
    float driftY = 0;
    std::vector<LayerTemplate> layers;
    std::string name;
    std::array<float, 4> colour{};  // red, green, blue, alpha
    bool evenSpacing = false;
    uint32_t perBirth = 0;
    bool twoSidedA = false;
    bool twoSidedB = false;
    uint32_t birthShape = kBirthPoint;
    bool threeDimensional = false;
    uint32_t spawnMode = kSpawnAtBirth;
    float valueF = 100;
};

// Everything one file holds.
struct ParticleData {
    std::vector<EmbeddedBitmap> bitmaps;
    std::vector<Material> materials;
    std::vector<GeometryObject> objects;
    std::vector<GeometryNode> nodes;
    std::vector<Shape> shapes;
    std::vector<std::unique_ptr<EmitterTemplate>> emitters;
    uint32_t trailerWord = 0;
    std::array<uint32_t, 12> trailer{};
};

}  // namespace platform::particles
