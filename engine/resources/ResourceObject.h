#pragma once
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <type_traits>

#include "engine/core/BaseObject.h"
#include "engine/core/Factory.h"
#include "engine/core/ToStringable.h"
#include "engine/core/utf8string.h"

namespace QV {
class LuaState;
class LuaVar;
class ResourceManager;

// The base of every loadable resource: a named file with a loaded flag and an error code, made
// from one entry of a resource list and loaded the first time somebody asks for it. Owned by the
// sections it is filed into (shared pointers); products it hands out live on in their holders.
// Main thread only.
class ResourceObject : public BaseObject, public ToStringable {
public:
    // Error codes; kOutOfMemory and kInvalidFormat have texts but no kind sets them.
    enum Error : int32_t {
        kErrorNone = -1,
        kErrorUnspecified = 0,
        kErrorOutOfMemory = 1,
        kErrorPrerequisites = 2,
        kErrorFileNotFound = 3,
        kErrorEmptyFileName = 4,
        kErrorInvalidFormat = 5,
        kErrorSubResource = 6,
        kErrorTooBig = 7,
    };

    ResourceObject() = default;
    ~ResourceObject() override = default;

    // Reads "id" (the name), "workDir" and "file" (normalised, no leading "/"); keys that are
    // absent or not strings leave the field as it was.
    virtual void readDescription(const LuaVar& entry);
    // Called by the factory right after readDescription; nothing here.
    virtual void initialize();
    // Nothing here; images make their loader. The manager is borrowed for the call (may be null).
    virtual void prepare(ResourceManager* manager);
    // Loads the product; the manager (may be null) is borrowed for the call.
    virtual void load(ResourceManager* manager) = 0;
    // Clears the loaded flag and the error code; kinds then release their product.
    virtual void unload();
    // False when this file is empty, else whether the files are byte for byte equal.
    virtual bool isSameFile(const ResourceObject& other) const;
    virtual bool isLoaded() const = 0;
    // The file in double quotes, " Loaded." when loaded, then " Error: <text> [<code>]" when the
    // error code is not -1.
    virtual utf8string describe() const;
    virtual void setLoaded();
    virtual void setError(int32_t code);

    // The text of an error code; "Unknown." for codes outside -1..7.
    static utf8string getErrorText(int32_t code);

    const utf8string& getName() const { return name; }
    const utf8string& getFile() const { return file; }
    const utf8string& getWorkDir() const { return workDir; }
    int32_t getError() const { return error; }
    // The flag load sets at its end; a kind's isLoaded may say more (a product still alive).
    bool getLoadedFlag() const { return loaded; }

    void setName(const utf8string& value) { name = value; }
    // Normalised as readDescription does.
    void setFile(const utf8string& value);
    void setWorkDir(const utf8string& value) { workDir = value; }

    // ToStringable: the class name and the status text.
    utf8string toString() const override;

    // The Lua class "ResourceObject", without base class and without methods.
    static void registerLuaClass(LuaState* state);
    // Registers `name` derived from "ResourceObject", registering that first when missing.
    static void registerKindLuaClass(LuaState* state, const utf8string& name);

    // The path as resource files are kept: backslashes become slashes, doubled slashes
    // collapse, "./" segments and a trailing slash go, ".." segments stay; then no leading "/".
    static utf8string normaliseFile(const utf8string& path);

protected:
    ResourceObject(const ResourceObject&) = default;
    ResourceObject& operator=(const ResourceObject&) = default;

    utf8string name;
    utf8string file;
    utf8string workDir;
    bool loaded = false;
    int32_t error = kErrorNone;
};

// The factory of a resource kind: the resource is owned first, then it reads its entry and is
// initialised. Service (void: none) is borrowed and must outlive the factory; T's constructor
// takes it. Main thread only.
template <typename T, typename Service = void>
class ResourceFactory final : public SharedFactory {
public:
    explicit ResourceFactory(Service* service = nullptr) : service(service) {}

    void registerLuaClass(LuaState* state) override { T::registerLuaClass(state); }

    boost::shared_ptr<BaseObject> create(const LuaVar& desc) override {
        boost::shared_ptr<T> object;
        if constexpr (std::is_void_v<Service>) {
            object = boost::make_shared<T>();
        } else {
            object = boost::make_shared<T>(service);
        }
        object->readDescription(desc);
        object->initialize();
        return object;
    }

private:
    Service* service;
};

}  // namespace QV
