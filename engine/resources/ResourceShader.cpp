// The shader resource kinds.
#include "engine/resources/ResourceShader.h"

#include "engine/lua/LuaVar.h"
#include "engine/render/Renderer.h"

namespace QV {

ResourceShader::ResourceShader(Renderer* renderer, Stage stage) : renderer(renderer), stage(stage) {}

ResourceShader::~ResourceShader() = default;

// The base fields are read first; "entry" and "profile" overwrite the defaults only when the
// description holds them as strings, so a description without them keeps "main" and "ps_2_0".
void ResourceShader::readDescription(const LuaVar& entry) {
    ResourceObject::readDescription(entry);
    utf8string text;
    if (entry.tryGetStringField("entry", text)) this->entry = text;
    if (entry.tryGetStringField("profile", text)) profile = text;
}

// A shader already made is kept, so a repeated load does not create another, and the stage picks
// pixel or vertex creation; without a renderer, or when creation returns nothing, the error is
// set, yet setLoaded still runs.
void ResourceShader::load(ResourceManager*) {
    if (!shader && renderer) {
        shader = stage == Stage::kPixel ? renderer->createPixelShader(file) : renderer->createVertexShader(file);
    }
    if (!shader) setError(kErrorUnspecified);
    setLoaded();
}

void ResourceShader::unload() {
    ResourceObject::unload();
    shader.reset();
}

// A pixel and a vertex shader made from one file are not the same file here, and a resource of any
// other kind never matches; only then does the base comparison decide.
bool ResourceShader::isSameFile(const ResourceObject& other) const {
    const auto* shaderOther = dynamic_cast<const ResourceShader*>(&other);
    return shaderOther && shaderOther->stage == stage && ResourceObject::isSameFile(other);
}

ResourcePixelShader::~ResourcePixelShader() = default;

void ResourcePixelShader::registerLuaClass(LuaState* state) { registerKindLuaClass(state, "ResourcePixelShader"); }

ResourceVertexShader::~ResourceVertexShader() = default;

void ResourceVertexShader::registerLuaClass(LuaState* state) {
    registerKindLuaClass(state, "ResourceVertexShader");
}

}  // namespace QV
