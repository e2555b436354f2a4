// SPDX-License-Identifier: AGPL-3.0-or-later
// The basic Windows types and constants that the program's code is written against.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using UINT32 = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = std::int32_t;
using WCHAR = wchar_t;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPBOOL = BOOL*;

// Opaque handles: distinct pointer types so that one kind cannot be passed for another.
struct HWND__;
struct HICON__;
struct HINSTANCE__;
using HWND = HWND__*;
using HICON = HICON__*;
using HCURSOR = HICON;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
using HANDLE = void*;
using HLOCAL = void*;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
// A path buffer holds any path Linux accepts (PATH_MAX, with its terminator), not Windows' 260
// characters: a folder the system lets a person choose is never refused for its length.
inline constexpr DWORD MAX_PATH = PATH_MAX;
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);

constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}
