// SPDX-License-Identifier: AGPL-3.0-or-later
// Whether the tests run in a sanitized build, whose runtime reserves terabytes of shadow memory
// and holds freed memory in quarantine: memory limits there measure the runtime, not the work.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif
#else
constexpr bool kSanitizedBuild = false;
#endif
