// SPDX-License-Identifier: AGPL-3.0-or-later
// The calling thread in a COM apartment for as long as the object lives, as a job keeps it.
#pragma once

#include "platform/com/Com.h"

class ComApartment {
public:
    ComApartment() { CoInitialize(nullptr); }
    ~ComApartment() { CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};
