/*
 * Links templates weakly without duplicates, finds a living one by product, and records the
 * template being sewn, raising templateChanged only on a real change. Templates that died stay in
 * the list as empty links, which the lookups skip.
 */
#include "game/shop/SewingMachine.h"

#include "engine/core/SmartPtr.h"
#include "game/shop/SewingTemplate.h"

SewingMachine::SewingMachine() = default;

SewingMachine::~SewingMachine() = default;

void SewingMachine::addTemplate(SewingTemplate* value) {
    if (!value) return;
    for (const QV::WeakPtr<SewingTemplate>& linked : templates) {
        if (linked.lock().get() == value) return;
    }
    templates.push_back(QV::WeakPtr<SewingTemplate>(value));
}

SewingTemplate* SewingMachine::findTemplate(const QV::utf8string& product) const {
    for (const QV::WeakPtr<SewingTemplate>& linked : templates) {
        QV::SmartPtr<SewingTemplate> alive = linked.lock();
        if (alive && alive->getProduct() == product) return alive.get();
    }
    return nullptr;
}

void SewingMachine::setCurrentTemplate(SewingTemplate* value) {
    // The comparison is with the living current template, so a dead one counts as null and setting
    // null then raises nothing.
    if (getCurrentTemplate() == value) return;
    QV::SmartPtr<QV::GameNode> keep(this);  // the handlers may run scripts
    // Holds the new template so it lives through the handlers.
    QV::SmartPtr<SewingTemplate> held(value);
    currentTemplate = value;
    templateChanged(value);
}

// GCC takes the group key inside boost's connect for unset.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
boost::signals2::connection SewingMachine::connectTemplateChanged(const std::function<void(SewingTemplate*)>& slot) {
    return templateChanged.connect(slot);
}
#pragma GCC diagnostic pop
