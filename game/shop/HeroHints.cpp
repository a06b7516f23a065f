// The hero's order guidance: the tree of hint requests that leads the player through a customer's
// order, and the records that withdraw the requests as the tray, its queue, the dispensers and
// the sewing machines change.
//
// Ownership: every record is owned by the callback of the request it belongs to and is released
// when that request is revoked (the manager revokes the children before it calls a parent's
// callback). A record owns the connections its request listens through, so no signal reaches a
// released record; a slot that may run scripts or revoke requests holds its record meanwhile.
#include <boost/signals2/connection.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/core/WeakPtr.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/constants/GameConstants.h"
#include "game/feedback/HintManager.h"
#include "game/level/Level.h"
#include "game/progress/KavPlayer.h"
#include "game/shop/Customer.h"
#include "game/shop/Hero.h"
#include "game/shop/IngredientButton.h"
#include "game/shop/Order.h"
#include "game/shop/SewingMachine.h"
#include "game/shop/SewingTemplate.h"
#include "game/shop/ShopQueries.h"
#include "game/shop/Step.h"
#include "game/shop/Tray.h"
#include "game/shop/TrayQueue.h"
#include "game/shop/iShopShift.h"

namespace {

const char* const kMakeIngredient = "MakeIngredient";
const char* const kMakeCompoundIngredient = "MakeCompoundIngredient";
const char* const kRestock = "Restock";

int32_t liveRecords = 0;

// Counts the records alive, for the check that every one goes with its request.
struct Counted {
    Counted() { ++liveRecords; }
    ~Counted() { --liveRecords; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
};

using ChainTopRevoked = std::function<void(Hint*)>;

// One per "DeliverToCustomer" request.
struct DeliveryState : Counted {
    HintManager* hints = nullptr;
    QV::WeakPtr<Customer> customer;
    Hint* request = nullptr;
    // The chain tops made per missing product; null for a chain whose request was refused.
    std::map<QV::utf8string, std::vector<Hint*>> pendingByProduct;
    boost::signals2::scoped_connection removedConnection;
    bool released = false;

    void release() {
        released = true;
        request = nullptr;
        removedConnection.disconnect();
        pendingByProduct.clear();
    }
};

// One per "Restock" request made on a notify object.
struct RestockRequest : Counted {
    boost::signals2::scoped_connection templateConnection;
};

// One per ingredient request whose button uses stock and names a notify object.
struct RestockWatch : Counted, std::enable_shared_from_this<RestockWatch> {
    HintManager* hints = nullptr;
    Hint* ingredientRequest = nullptr;
    QV::WeakPtr<Object> notifyObject;
    QV::utf8string productName;
    bool restockRequested = false;
    boost::signals2::scoped_connection stockConnection;
};

// One per "MakeIngredient" or "MakeCompoundIngredient" request.
struct IngredientState : Counted {
    bool isChainTop = false;
    ChainTopRevoked onChainTopRevoked;
    boost::signals2::scoped_connection trayConnection;
    boost::signals2::scoped_connection queueConnection;
    std::shared_ptr<RestockWatch> restock;

    void release() {
        trayConnection.disconnect();
        queueConnection.disconnect();
        restock.reset();
    }
};

void updateIngredientHints(const std::shared_ptr<DeliveryState>& state);

// The shift's tray for the level's hero; null without a shift, a hero or a tray.
Tray* heroTray() {
    iShopShift* shift = getShopShift();
    Level* level = Level::getCurrent();
    Object* hero = level ? level->getHero() : nullptr;
    return shift && hero ? shift->findTrayHolder(hero) : nullptr;
}

bool isHeldBy(const HintManager& hints, const Hint* hint) {
    const std::vector<Hint*>& live = hints.getRequests();
    return hint && std::find(live.begin(), live.end(), hint) != live.end();
}

// The manager's next pending request shown at once, unless one is on screen already.
void showNextHintNow(HintManager& hints) {
    for (const Hint* hint : hints.getRequests()) {
        if (hint->isActive()) return;
    }
    if (Hint* next = hints.takeNextHint()) hints.showHint(next);
}

// The object a dispenser's "notifyObjectId" names; null when it names nothing.
Object* findNotifyObject(const IngredientButton& button) {
    const QV::LuaVar id = button.getLuaTable().isTable() ? button.getLuaTable().getField("notifyObjectId") : QV::LuaVar();
    if (!id.toBool()) return nullptr;
    if (!id.isString() && !id.isNumber()) {
        QV::logf("Hero: the notifyObjectId of \"%s\" is no name; no restock hint for it\n", button.getName().c_str());
        return nullptr;
    }
    Level* level = Level::getCurrent();
    return level ? level->getObject(id.toString()) : nullptr;
}

void requestTemplateHint(HintManager& hints, Hint* restockRequest, const SewingMachine& machine,
                         const QV::utf8string& productName) {
    SewingTemplate* right = machine.findTemplate(productName);
    if (right) hints.requestHint(kRestock, right, true, false, restockRequest, Hint::Callback());
}

void watchSewingTemplate(HintManager& hints, Hint* restockRequest, SewingMachine& machine,
                         const QV::utf8string& productName, RestockRequest& record) {
    const SewingTemplate* current = machine.getCurrentTemplate();
    if (current && current->getProduct() != productName) requestTemplateHint(hints, restockRequest, machine, productName);
    // The record goes with the request, and the connection with the record.
    SewingMachine* emitter = &machine;
    record.templateConnection =
        machine.connectTemplateChanged([&hints, restockRequest, emitter, productName](SewingTemplate* chosen) {
            if (chosen && chosen->getProduct() != productName) {
                requestTemplateHint(hints, restockRequest, *emitter, productName);
            }
        });
}

void requestRestockHint(RestockWatch& watch) {
    Object* notify = watch.notifyObject.lock().get();
    Hint* restock = nullptr;
    if (notify) {
        auto record = std::make_shared<RestockRequest>();
        std::weak_ptr<RestockWatch> owner = watch.shared_from_this();
        restock = watch.hints->requestHint(kRestock, notify, true, false, watch.ingredientRequest,
                                           [record, owner](Hint*, bool) {
                                               record->templateConnection.disconnect();
                                               if (auto held = owner.lock()) held->restockRequested = false;
                                           });
        auto* machine = dynamic_cast<SewingMachine*>(notify);
        if (restock && machine && isHeldBy(*watch.hints, restock)) {
            watchSewingTemplate(*watch.hints, restock, *machine, watch.productName, *record);
        }
    }
    // Also after a refusal: a refused request is not retried while the watch lives.
    watch.restockRequested = true;
}

std::shared_ptr<RestockWatch> watchRestock(HintManager& hints, Hint* ingredientRequest, IngredientButton& button,
                                           const QV::utf8string& productName) {
    Object* notify = findNotifyObject(button);
    if (!notify) return nullptr;
    auto watch = std::make_shared<RestockWatch>();
    watch->hints = &hints;
    watch->ingredientRequest = ingredientRequest;
    watch->notifyObject = notify;
    watch->productName = productName;
    if (button.stock <= 0) requestRestockHint(*watch);
    RestockWatch* watched = watch.get();
    watch->stockConnection = button.connectStockChanged([watched](int32_t oldStock, int32_t newStock) {
        if (watched->restockRequested || newStock >= oldStock) return;
        // Held meanwhile: the request may be shown at once, and showing runs scripts.
        std::shared_ptr<RestockWatch> keep = watched->shared_from_this();
        requestRestockHint(*keep);
    });
    return watch;
}

Hint* requestIngredientHint(HintManager& hints, Hint* parent, const QV::utf8string& productName,
                            const QV::utf8string& segment, Tray& tray, TrayQueue& queue, bool isChainTop, bool compound,
                            const ChainTopRevoked& onChainTopRevoked) {
    Level* level = Level::getCurrent();
    IngredientButton* button = level ? Level::findChildOfType<IngredientButton>(level, segment, true) : nullptr;
    if (!button) return nullptr;
    auto state = std::make_shared<IngredientState>();
    state->isChainTop = isChainTop;
    state->onChainTopRevoked = onChainTopRevoked;
    Hint* request = hints.requestHint(compound ? kMakeCompoundIngredient : kMakeIngredient, button, false, false,
                                      parent, [state](Hint* revoked, bool byParent) {
                                          if (!byParent && state->isChainTop && state->onChainTopRevoked) {
                                              const ChainTopRevoked rerun = state->onChainTopRevoked;
                                              rerun(revoked);
                                          }
                                          state->release();
                                      });
    if (!request || !isHeldBy(hints, request)) {
        state->release();
        return nullptr;
    }
    if (isChainTop) {
        if (compound) {
            state->queueConnection = queue.connectIngredientsCleared([&hints, request](bool assembling) {
                if (!assembling) return false;
                hints.revokeRequest(request);
                showNextHintNow(hints);
                return false;
            });
        }
        state->trayConnection = tray.connectProductAdded([&hints, request, productName](QV::Sprite* product) {
            if (!product || product->getName() != productName || !HintManager::isShownInChain(request)) return false;
            hints.revokeRequest(request);
            return true;
        });
    } else {
        const QV::utf8string committedName = "#" + segment;
        state->trayConnection = queue.connectIngredientCommitted([&hints, request, committedName](const QV::utf8string& name) {
            if (name != committedName || !HintManager::isShownInChain(request)) return false;
            hints.revokeRequest(request);
            return true;
        });
    }
    if (button->usesStock) state->restock = watchRestock(hints, request, *button, productName);
    return isHeldBy(hints, request) ? request : nullptr;
}

// The name the product's hints go by: "#custom" + n for a product whose settings carry
// "customClothIndex" n, else the product's own. False, logged, for an index out of range.
bool hintNameOf(const QV::utf8string& productName, QV::utf8string& name) {
    name = productName;
    Level* level = Level::getCurrent();
    const QV::LuaVar& table = level ? level->getLuaTable() : QV::LuaVar();
    if (!table.isTable()) return true;
    const QV::LuaVar settings = table.getField("productSettings");
    const QV::LuaVar product = settings.isTable() ? settings.getField(productName) : QV::LuaVar();
    const QV::LuaVar index = product.isTable() ? product.getField("customClothIndex") : QV::LuaVar();
    if (!index.isNumber()) return true;
    const double value = index.toNumber();
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        QV::logf("Hero: the customClothIndex of \"%s\" is out of range; no hints for it\n", productName.c_str());
        return false;
    }
    name = "#custom" + QV::utf8string(std::to_string(QV::luaNumberToInteger<int32_t>(value)));
    return true;
}

// The chain of one missing product: its last segment's request at the top, each earlier segment
// under the one after it. The chain top, or null when no request was made.
Hint* requestProductHints(HintManager& hints, Hint* parent, Tray& tray, const QV::utf8string& productName,
                          const ChainTopRevoked& onChainTopRevoked) {
    QV::utf8string name;
    if (!hintNameOf(productName, name)) return nullptr;
    std::vector<QV::utf8string> segments;
    const std::string text = name.str();
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('#', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) segments.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::reverse(segments.begin(), segments.end());
    const bool compound = segments.size() > 1;
    Level* level = Level::getCurrent();
    TrayQueue* queue = tray.getQueue(level ? level->getHero() : nullptr);
    Hint* top = nullptr;
    Hint* last = parent;
    for (const QV::utf8string& segment : segments) {
        Hint* made = requestIngredientHint(hints, last, productName, segment, tray, *queue, top == nullptr, compound,
                                           onChainTopRevoked);
        if (!made) continue;
        if (!top) top = made;
        last = made;
    }
    return isHeldBy(hints, top) ? top : nullptr;
}

// The chain top's revocation (not with its parent): its entry goes, and the chains are made
// again for what is still missing.
ChainTopRevoked chainTopRevokedFor(const std::shared_ptr<DeliveryState>& state, const QV::utf8string& productName) {
    std::weak_ptr<DeliveryState> owner = state;
    return [owner, productName](Hint* revoked) {
        std::shared_ptr<DeliveryState> held = owner.lock();
        if (!held || held->released) return;
        auto found = held->pendingByProduct.find(productName);
        if (found != held->pendingByProduct.end()) {
            std::vector<Hint*>& list = found->second;
            list.erase(std::remove(list.begin(), list.end(), revoked), list.end());
        }
        updateIngredientHints(held);
    };
}

void updateIngredientHints(const std::shared_ptr<DeliveryState>& state) {
    if (state->released || !state->request) return;
    Customer* customer = state->customer.lock().get();
    Order* order = customer ? customer->order.get() : nullptr;
    const Step* step = order ? order->currentStep() : nullptr;
    if (!step || step->numProductsLeft() == 0) return;
    // A level whose hero has no tray gets no chains: they live on the tray's signals.
    Tray* tray = heroTray();
    if (!tray) return;
    QV::QVVector<QV::utf8string> missing;
    order->countItemsToDeliver(tray, &missing);
    std::map<QV::utf8string, size_t> seen;
    for (const QV::utf8string& name : missing) {
        const size_t occurrence = ++seen[name];
        if (state->pendingByProduct[name].size() >= occurrence) continue;
        Hint* top = requestProductHints(*state->hints, state->request, *tray, name, chainTopRevokedFor(state, name));
        // The requests may have shown at once, and showing runs scripts.
        if (state->released) return;
        // An empty entry too: a refused chain is not tried again for this occurrence.
        state->pendingByProduct[name].push_back(top);
    }
}

void onDeliveryHintShown(const std::shared_ptr<DeliveryState>& state) {
    updateIngredientHints(state);
    if (state->released) return;
    Tray* tray = heroTray();
    if (!tray) return;
    std::weak_ptr<DeliveryState> owner = state;
    state->removedConnection = tray->connectProductRemoved([owner](QV::Sprite*, QV::GameNode*) {
        if (std::shared_ptr<DeliveryState> held = owner.lock()) updateIngredientHints(held);
        return false;
    });
}

}  // namespace

int32_t Hero::liveHintRecords() { return liveRecords; }

void Hero::requestDeliveryHints(Customer& customer) {
    KavPlayer* player = KavPlayer::current();
    if (player && player->hintManager) requestDeliveryHints(customer, *player->hintManager);
}

void Hero::requestDeliveryHints(Customer& customer, HintManager& manager) {
    HintManager* hints = &manager;
    const Order* order = customer.order.get();
    const Step* step = order ? order->currentStep() : nullptr;
    if (!step || step->originalProductNames.empty()) return;
    auto state = std::make_shared<DeliveryState>();
    state->hints = hints;
    state->customer = &customer;
    Hint* request = hints->requestHint(game::constants::hintHeroDeliverToCustomer(), &customer, false, false,
                                       nullptr, [state](Hint*, bool) { state->release(); });
    if (!request || !isHeldBy(*hints, request)) {
        state->release();
        return;
    }
    state->request = request;
    // Set after the request is made: a request its definition shows at once has been made active
    // already, and builds no chain.
    std::weak_ptr<DeliveryState> owner = state;
    request->onActivate = [owner](Hint*) {
        if (std::shared_ptr<DeliveryState> held = owner.lock(); held && !held->released) onDeliveryHintShown(held);
    };
}
