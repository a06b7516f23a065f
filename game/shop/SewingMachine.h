#pragma once
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include <functional>

#include "engine/core/QVVector.h"
#include "engine/core/WeakPtr.h"
#include "engine/core/utf8string.h"
#include "game/level/Object.h"

class SewingTemplate;

// The machine that sews the player's own designs. What it has so far: the templates linked to
// it, in the order they linked, the template being sewn, and a signal raised with the newly
// selected template whenever that changes. Keeps Object's Lua class until it has its own. Owned
// like Object; holds its templates weakly (they are nodes of the level). Main thread only.
class SewingMachine : public Object {
public:
    SewingMachine();
    ~SewingMachine() override;

    // Appended unless linked already; nothing for null.
    void addTemplate(SewingTemplate* value);
    // The first linked template (alive) whose product is that name; null when none is.
    SewingTemplate* findTemplate(const QV::utf8string& product) const;
    // The template being sewn while it lives; null for none.
    SewingTemplate* getCurrentTemplate() const { return currentTemplate.lock().get(); }
    // A change (null: none) raises templateChanged with the new template.
    void setCurrentTemplate(SewingTemplate* value);
    // The caller keeps the connection (in a scoped connection, for instance).
    boost::signals2::connection connectTemplateChanged(const std::function<void(SewingTemplate*)>& slot);

    // Fields in their order.
    QV::QVVector<QV::WeakPtr<SewingTemplate>> templates;
    QV::WeakPtr<SewingTemplate> currentTemplate;
    boost::signals2::signal<void(SewingTemplate*)> templateChanged;
};
