#pragma once
#include <cstdint>

// Identities of served customers as the statistics compare them: a serial number that each
// customer takes once, at construction. 0 stands for no customer. Unlike an address, a serial is
// never given to a second customer, so a new customer is never taken for an earlier one.
using CustomerSerial = uint64_t;

// The next serial: 1, 2, 3, ... for the life of the process. Any thread.
CustomerSerial takeCustomerSerial();
