// The counter behind customer identities.
#include "game/progress/CustomerSerial.h"

#include <atomic>

CustomerSerial takeCustomerSerial() {
    static std::atomic<CustomerSerial> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
