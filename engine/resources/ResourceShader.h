#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/Interface.h"
#include "engine/resources/ResourceObject.h"

namespace QV {
class Renderer;

// A shader made by the renderer from the resource's file. "entry" ("main") and "profile"
// ("ps_2_0") are stored for renderers that need them; the renderer's shader creation takes the
// file alone. No shader from the renderer sets error 0 and leaves the resource not loaded, so
// the next request asks again. The renderer is borrowed from the factory and must outlive the
// resource. Main thread only.
class ResourceShader : public ResourceObject {
public:
    enum class Stage : int32_t { kPixel = 0, kVertex = 1 };

    ResourceShader(Renderer* renderer, Stage stage);
    ~ResourceShader() override;

    // ResourceObject
    void readDescription(const LuaVar& entry) override;
    void load(ResourceManager* manager) override;
    void unload() override;
    bool isSameFile(const ResourceObject& other) const override;
    bool isLoaded() const override { return shader != nullptr; }

    const boost::shared_ptr<Interface>& getShader() const { return shader; }
    const utf8string& getEntry() const { return entry; }
    const utf8string& getProfile() const { return profile; }
    Stage getStage() const { return stage; }

protected:
    Renderer* renderer = nullptr;
    boost::shared_ptr<Interface> shader;
    utf8string entry = "main";
    utf8string profile = "ps_2_0";
    Stage stage;
};

class ResourcePixelShader : public ResourceShader {
public:
    explicit ResourcePixelShader(Renderer* renderer) : ResourceShader(renderer, Stage::kPixel) {}
    ~ResourcePixelShader() override;
    // "ResourcePixelShader", derived from "ResourceObject".
    static void registerLuaClass(LuaState* state);
};

class ResourceVertexShader : public ResourceShader {
public:
    explicit ResourceVertexShader(Renderer* renderer) : ResourceShader(renderer, Stage::kVertex) {}
    ~ResourceVertexShader() override;
    // "ResourceVertexShader", derived from "ResourceObject".
    static void registerLuaClass(LuaState* state);
};

}  // namespace QV
