/*
 * Builds a group of customers from its Lua description and keeps them, in joining order, as weak
 * references. It then acts on the living members as one for mood, mood timer and animation. setup
 * adopts existing customers or has the node factory build new ones. Built ones stay in unplaced
 * until tick sees that a node took them or they went obsolete; tick also prunes expired members.
 * onInitialized hands each member to the station named by place. Passes over members go through
 * liveMembers, so scripts run during a pass cannot free a member under it.
 */
#include "game/shop/CustomerGroup.h"

#include <utility>

#include "engine/core/Platform.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/ObjectFactory.h"
#include "game/level/Animation.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/shop/Customer.h"

CustomerGroup::CustomerGroup() { setLuaClass(kClassName); }

CustomerGroup::~CustomerGroup() {
    for (const QV::WeakPtr<Customer>& member : customers) {
        if (QV::SmartPtr<Customer> alive = member.lock()) alive->setObsolete(true);
    }
}

void CustomerGroup::setup(const QV::LuaVar& desc) {
    QV::GameNode::setup(desc);
    // A description that is no table gives a nil list, so no entry is read and the group becomes
    // obsolete below.
    const QV::LuaVar list = desc.isTable() ? desc.getField("customers") : QV::LuaVar();
    // Making a customer runs scripts, which may change the description under the walk.
    QV::QVVector<QV::LuaVar> entries;
    if (list.isTable()) {
        for (const auto& entry : list) entries.push_back(entry.value());
    }
    QV::ObjectFactory* factory = QV::getNodeFactory();
    for (const QV::LuaVar& entry : entries) {
        // An entry that already is a customer's object is adopted rather than copied; join still
        // dresses it in kTraits and kClothing.
        if (Customer* existing = QV::LuaArgument<Customer*>::from(entry)) {
            join(existing);
            continue;
        }
        // Another object's table (or a destroyed one's) is no description: building from it
        // would copy that object.
        const bool objectTable = entry.isTable() && !entry.getField("__cpp").isNil();
        if (!objectTable && factory) {
            QV::SmartPtr<QV::GameNode> made = factory->createFromDescription<QV::GameNode>(entry);
            // When the description builds something that is not a Customer, made releases it at
            // the end of this block and the entry is logged as skipped.
            if (auto* customer = dynamic_cast<Customer*>(made.get())) {
                // Nothing else holds it until a station, the script or the level adds it.
                unplaced.push_back(QV::SmartPtr<Customer>(customer));
                join(customer);
                continue;
            }
        }
        QV::logf("CustomerGroup: a \"customers\" entry of %s gives no customer; it is skipped\n",
                 toString().c_str());
    }
    // Reached with no members when the list was absent or empty or every entry was skipped; the
    // Lua fields are then not written.
    if (customers.empty()) {
        setObsolete(true);
        return;
    }
    writeMemberFields();
}

void CustomerGroup::join(Customer* customer) {
    customers.push_back(QV::WeakPtr<Customer>(customer));
    customer->setGroup(this);
    for (const auto& trait : kTraits) customer->addTrait(trait[0], trait[1]);
    for (const auto& item : kClothing) customer->addClothing(item[0], item[1]);
}

void CustomerGroup::writeMemberFields() {
    // Without a script table there is nothing to write; the members are still joined.
    if (!table.isTable()) return;
    QV::LuaVar list = table.newTable();
    for (const QV::WeakPtr<Customer>& member : customers) {
        if (QV::SmartPtr<Customer> alive = member.lock()) list.appendObject(alive.get());
    }
    table.setNamedField("customers", list);
    table["size"] = QV::LuaVar::fromNumber(table.getState(), static_cast<double>(customers.size()));
}

void CustomerGroup::tick(int32_t /*elapsedMs*/) {
    // Released only after the walk: a customer's end may run code that reaches this group.
    QV::QVVector<QV::SmartPtr<Customer>> letGo;
    // An index walk because erase shifts the rest down; i advances only past a kept entry.
    for (int i = 0; i < unplaced.size();) {
        if (unplaced[i]->getParent() || unplaced[i]->isObsolete()) {
            letGo.push_back(std::move(unplaced[i]));
            unplaced.erase(unplaced.begin() + i);
        } else {
            ++i;
        }
    }
    // The released references drop only here, after unplaced no longer lists them.
    letGo.clear();
    for (int i = 0; i < customers.size();) {
        if (customers[i].expired()) {
            customers.erase(customers.begin() + i);
        } else {
            ++i;
        }
    }
    // The group stays alive while one weak member still locks; once the last one expires it marks
    // itself obsolete.
    if (customers.empty()) setObsolete(true);
}

// The temporary from lock() is gone at the end of the expression, so the pointer stays valid only
// while something else holds the customer.
Customer* CustomerGroup::getMainCustomer() const { return customers.empty() ? nullptr : customers[0].lock().get(); }

QV::QVVector<QV::SmartPtr<Customer>> CustomerGroup::liveMembers() const {
    QV::QVVector<QV::SmartPtr<Customer>> alive;
    for (const QV::WeakPtr<Customer>& member : customers) {
        if (QV::SmartPtr<Customer> customer = member.lock()) alive.push_back(std::move(customer));
    }
    return alive;
}

void CustomerGroup::addCustomer(Customer* customer) {
    if (!customer) return;
    // Keeps the customer alive through replayCurrentAnimation, whose scripts could otherwise
    // release it.
    QV::SmartPtr<Customer> held(customer);  // its animation's replay runs scripts
    customers.push_back(QV::WeakPtr<Customer>(customer));
    customer->setGroup(this);
    if (table.isTable()) {
        // Appends to the existing list instead of rewriting it; a missing or non-table field is
        // replaced by a new table first.
        QV::LuaVar list = table.getField("customers");
        if (!list.isTable()) {
            list = table.newTable();
            table.setNamedField("customers", list);
        }
        list.appendObject(customer);
        table["size"] = QV::LuaVar::fromNumber(table.getState(), static_cast<double>(customers.size()));
    }
    customer->replayCurrentAnimation();
}

void CustomerGroup::onInitialized() {
    Level* level = Level::getCurrent();
    LevelLayer* layer = level ? level->getGameLayer() : nullptr;
    if (!layer) return;
    QV::GameNode* station = nullptr;
    CustomerGroupHandler* found = nullptr;
    // Only direct children of the game layer are searched; a node with the right name that is no
    // CustomerGroupHandler is passed over.
    for (QV::GameNode::SiblingIterator it(layer); *it; it.next()) {
        if (it->isObsolete() || it->getName() != place) continue;
        if ((found = dynamic_cast<CustomerGroupHandler*>(*it))) {
            station = *it;
            break;
        }
    }
    if (!found) return;
    // The station's handling runs scripts that may free the group, the station or the members.
    QV::SmartPtr<CustomerGroup> self(this);
    QV::SmartPtr<QV::GameNode> heldStation(station);
    CustomerGroupHandler::WeakRef handling(found);
    for (const QV::SmartPtr<Customer>& member : liveMembers()) {
        CustomerGroupHandler* taking = handling.get();
        if (!taking) break;
        taking->handleCustomer(member.get());
    }
}

bool CustomerGroup::canMoodDrop() {
    bool any = false;
    // The member is asked before any is read, so every member's canMoodDrop runs even after one
    // answered true.
    for (const QV::SmartPtr<Customer>& member : liveMembers()) any = member->canMoodDrop() || any;
    return any;
}

void CustomerGroup::changeMood(int32_t delta) {
    for (const QV::SmartPtr<Customer>& member : liveMembers()) member->changeMood(delta);
}

QV::utf8string CustomerGroup::getTraits() const {
    const Customer* main = getMainCustomer();
    return main ? main->getLuaTable().getField("traits").toString() : QV::utf8string();
}

bool CustomerGroup::getMood(int32_t& mood) const {
    const Customer* main = getMainCustomer();
    if (!main) return false;
    mood = main->mood;
    return true;
}

void CustomerGroup::setMood(int32_t value) {
    for (const QV::SmartPtr<Customer>& member : liveMembers()) {
        // The delta is the gap to the target, e.g. value 4 and mood 1 give +3; value 7 from mood 2
        // gives +5, which changeMood clamps to 4.
        member->changeMood(QV::luaNumberToInteger<int32_t>(static_cast<double>(value) - member->mood));
    }
}

void CustomerGroup::resetMoodDropTimer() {
    for (const QV::SmartPtr<Customer>& member : liveMembers()) member->resetMoodTimer();
}

void CustomerGroup::playAnimation(const QV::LuaVar& value) {
    QV::utf8string frameTimeName;
    const bool perMember = value.isTable() && value.getField("frameTime").tryGetString(frameTimeName);
    Animation record(value);
    for (const QV::SmartPtr<Customer>& member : liveMembers()) {
        // The one record is reused, so each member overwrites frameTime with its own value before
        // playing.
        if (perMember) record.frameTime = QV::luaNumberToInteger<int32_t>(member->calcValue(frameTimeName, -1.0f));
        member->playAnimationRecord(record);
    }
}
