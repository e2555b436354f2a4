// SPDX-License-Identifier: AGPL-3.0-or-later
// Compiled by the tests: every case but 0 must be refused by the compiler, because the C++
// arguments do not match the type bytes of the call.
#include "platform/framework/OleDispatchDriver.h"

void Call(COleDispatchDriver& driver, [[maybe_unused]] VARIANT* variant) {
#if MISMATCH_CASE == 0
    driver.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I4 VTS_BSTR VTS_PVARIANT, 1,
                        L"text", variant);
#elif MISMATCH_CASE == 1
    driver.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I4 VTS_I4, 1);
#elif MISMATCH_CASE == 2
    driver.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_BSTR, 1);
#elif MISMATCH_CASE == 3
    driver.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I4, variant);
#elif MISMATCH_CASE == 4
    const VARIANT* constant = variant;
    driver.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_PVARIANT, constant);
#endif
}
