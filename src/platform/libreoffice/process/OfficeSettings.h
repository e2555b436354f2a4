// SPDX-License-Identifier: AGPL-3.0-or-later
// Every setting of the office conversions, read from the environment in one place: each is a whole
// number of decimal digits; unset or anything else reads as its default. (The file guard's rules,
// PAGECAST_OFFICE_READABLE and _WRITABLE, are no settings: Pagecast writes them for LibreOffice.)
#pragma once

#include "platform/libreoffice/process/OfficeLimits.h"

#include <chrono>

namespace platform::office {

// PAGECAST_OFFICE_TIMEOUT in seconds: the limit on an office application object's whole life
// (with PAGECAST_OFFICE_KEEP, each document's); 0, or more than a century, is none (a zero
// duration here). The slowest real documents measured take under a minute (bench/README.md):
// five minutes leaves them a wide margin, and ends a small document built to hold LibreOffice
// (tables nested a thousand deep run for more than ten minutes) long before half an hour would.
std::chrono::seconds OfficeTimeLimit();
inline constexpr std::chrono::seconds kDefaultOfficeTimeLimit{300};

// PAGECAST_OFFICE_CHECK_TIMEOUT in seconds: the limit on checking one document's package for
// links out of it, in Pagecast's own process before LibreOffice sees it; 0, or more than a
// century, is none. Real documents take well under a second; a package built to take the check's
// time (a part of the largest size made of empty elements) takes tens of seconds at most and is
// refused past the limit.
std::chrono::seconds PackageCheckTimeLimit();
inline constexpr std::chrono::seconds kDefaultPackageCheckTimeLimit{60};

// PAGECAST_OFFICE_MEMORY and PAGECAST_OFFICE_FILE_SIZE in megabytes: what one LibreOffice may
// take of the machine; 0 is none. The largest LibreOffices of large documents measured took under
// 300 MB of data (a 40-slide deck of 10 MB photos, 100,000 rows of figures, a thousand pages of
// text) and wrote PDFs of under 20 MB: the defaults leave several times that, and stop a document
// built to take the machine's memory or disk long before it does.
OfficeLimits ReadOfficeLimits();
inline constexpr rlim_t kDefaultOfficeMemoryMegabytes = 2048;
inline constexpr rlim_t kDefaultOfficeFileMegabytes = 2048;

// PAGECAST_OFFICE_KEEP in seconds: how long a LibreOffice whose application object has quit waits
// idle under its keeper for the next conversion of the same user, which adopts it; up to a year.
// 0, the default: it ends at quit, as it always did.
std::chrono::seconds OfficeKeepTime();

// The documents one LibreOffice serves before it ends (no setting). Its start (about 0.25 s)
// shared by 50 documents costs each some 5 ms, a tenth of what loading and exporting a small one
// takes; more would gain little, while what LibreOffice accumulates from document to document
// (caches, memory it does not give back, whatever a hostile document left in it) grows with every
// one.
inline constexpr int kDocumentsPerOffice = 50;

// PAGECAST_OFFICE_ENDING_GRACE in seconds, up to a day: how long a LibreOffice that has agreed to
// end may take before it is killed; 10 s by default. Read once.
std::chrono::seconds EndingGrace();

} // namespace platform::office
