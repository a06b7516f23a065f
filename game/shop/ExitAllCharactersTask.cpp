/*
 * Both entry points forward to the running shift's exit-all request; starting refuses the task,
 * while skipping answers true.
 */
#include "game/shop/ExitAllCharactersTask.h"

#include "game/shop/ShopQueries.h"
#include "game/shop/iShopShift.h"

namespace {

// Without a running shift, nothing is requested.
void requestExitAll() {
    if (iShopShift* shift = getShopShift()) shift->requestExitAllCharacters();
}

}  // namespace

ExitAllCharactersTask::ExitAllCharactersTask() { setLuaClass(kClassName); }

ExitAllCharactersTask::~ExitAllCharactersTask() = default;

bool ExitAllCharactersTask::taskStart() {
    requestExitAll();
    return false;
}

bool ExitAllCharactersTask::skip() {
    requestExitAll();
    return true;
}
