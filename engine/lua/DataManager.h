#pragma once
#include <functional>
#include <memory>

#include "engine/core/BaseObject.h"
#include "engine/core/Rand.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"

namespace QV {
class Dialog;
class GameNode;
class LuaState;
class Scene;

// Looks up localised texts in the Lua table "texts" (with the platform's "_WIN" variants and the
// "PADDED_TEXT" layout test mode) and builds objects from the description tables "blueprints",
// "dialogs" and "scenes" through the object factory. Owned by the application (shared
// pointer), which wires in its Lua state, factory registry and random generator; all three are
// borrowed. Main thread only: the texts live in the Lua state.
class DataManager : public BaseObject {
public:
    // Either may be null: texts then read as missing and nothing is instantiated.
    DataManager(ObjectFactory* factory, LuaState* state);
    ~DataManager() override;
    DataManager(const DataManager&) = delete;
    DataManager& operator=(const DataManager&) = delete;

    // The generator "PADDED_TEXT" draws its padding from: the application's, which must outlive
    // the data manager or be unset first (null). Until one is set, a generator of the data
    // manager's own with a fixed seed stands in.
    void setRandom(Rand* generator) { random = generator; }

    // texts[key] when it is a string, else texts[key .. "_WIN"], else "". With the Lua global
    // "PADDED_TEXT" true, texts of more than two characters come back lengthened by about 40%
    // with random letters in front, so that layouts can be checked for longer translations; a
    // text without spaces that holds a "%" is left alone (it may be a format).
    utf8string getText(const utf8string& key);
    // Whether getText finds a string under the key or its "_WIN" variant.
    bool hasText(const utf8string& key) const;

    // The entry `name` of the global description table `tableName` ("blueprints", "dialogs",
    // "scenes") when it is a table; nil otherwise and without a Lua state.
    LuaVar findDescription(const char* tableName, const utf8string& name) const;

    // The node that "blueprints"[name] describes, built by the factory registry; null when the
    // entry is not a table, there is no factory or state, or the class is unknown (the
    // registry shows its own message for that). Templates only so that the scene-graph classes,
    // which live above this library, need to be complete where these are called, not here.
    template <typename Node = GameNode>
    SmartPtr<Node> instantiateBlueprint(const utf8string& name) {
        return instantiateFrom<Node>("blueprints", name);
    }
    // "dialogs"[name] and "scenes"[name] the same way, kept only when the node built is a
    // Dialog respectively a Scene (engine/ui); a node of another class is released here. The
    // callers name the classes, which must be complete where they call.
    template <typename DialogClass = Dialog, typename Node = GameNode>
    SmartPtr<DialogClass> instantiateDialog(const utf8string& name) {
        return dynamicPointerCast<DialogClass>(instantiateFrom<Node>("dialogs", name));
    }
    template <typename SceneClass = Scene, typename Node = GameNode>
    SmartPtr<SceneClass> instantiateScene(const utf8string& name) {
        return dynamicPointerCast<SceneClass>(instantiateFrom<Node>("scenes", name));
    }

    // Stores QV.getText and QV.hasText, bound to this data manager; the application calls it
    // once its components exist. Once the data manager is gone they answer "" and false.
    void bindLuaFunctions();  // in DataManagerLua.cpp

    ObjectFactory* getFactory() const { return factory; }
    LuaState* getState() const { return state; }
    const utf8string& getLetters() const { return letters; }

private:
    template <typename Node>
    SmartPtr<Node> instantiateFrom(const char* tableName, const utf8string& name) {
        if (!factory) return nullptr;
        LuaVar desc = findDescription(tableName, name);
        if (!desc.isTable()) return nullptr;
        return factory->createFromDescription<Node>(desc);
    }

    // The string under key or its platform variant; nil when neither is a string.
    LuaVar findText(const utf8string& key) const;
    bool isPaddingOn() const;
    utf8string padText(const utf8string& text);

    ObjectFactory* factory = nullptr;
    LuaState* state = nullptr;
    utf8string letters = "qwertyuiopasdfghjklzxcvbnm";
    Rand* random = nullptr;
    Rand ownRandom{0x51A7E5};
    // What the bound Lua functions hold instead of `this`: emptied by the destructor.
    std::shared_ptr<DataManager*> liveSelf;
};

// How code without a data manager of its own (the number symbols, formatLocalizedText, labels)
// reaches the application's: installed by the application when it creates its data manager and
// set empty before it drops it. Empty, or answering null, means there is none. Returns the
// accessor it replaces. Main thread only.
using DataManagerAccessor = std::function<DataManager*()>;
DataManagerAccessor setApplicationDataManagerAccessor(DataManagerAccessor accessor);
DataManager* getApplicationDataManager();

}  // namespace QV
