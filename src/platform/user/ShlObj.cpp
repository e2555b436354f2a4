// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/user/ShlObj.h"

#include "platform/user/CurrentPrompts.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

// An item list here holds the folder's path: its length, then the characters.
struct ITEMIDLIST {
    // Carries a chosen folder from the prompt to the caller in one heap block. SHBrowseForFolderW
    // fills the block, SHGetPathFromIDListW copies the path out of it, and the caller releases it
    // through the allocator that SHGetMalloc hands out.
    std::size_t length;
    wchar_t path[1];
};

namespace {

// The one instance is static, so the reference counts are constant and Release destroys nothing.
class ShellAllocator final : public IMalloc {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void* Alloc(std::size_t size) override { return std::malloc(size); }
    void* Realloc(void* block, std::size_t size) override { return std::realloc(block, size); }
    void Free(void* block) override { std::free(block); }
};

ShellAllocator g_allocator;

std::wstring LastPart(const std::wstring& path) {
    // The search starts before the last character, so a trailing slash is not taken for the
    // separator: "/home/docs/" gives "docs/".
    const std::size_t slash = path.find_last_of(L'/', path.size() > 1 ? path.size() - 2 : 0);
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

} // namespace

PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* lpbi) {
    if (lpbi == nullptr)
        return nullptr;
    std::wstring path;
    if (!platform::ChooseFolderThroughPrompts(
            lpbi->hwndOwner, lpbi->lpszTitle != nullptr ? lpbi->lpszTitle : L"", path))
        return nullptr;
    // The struct already has room for one character, which serves as the terminator.
    auto* list = static_cast<ITEMIDLIST*>(
        g_allocator.Alloc(sizeof(ITEMIDLIST) + path.size() * sizeof(wchar_t)));
    if (list == nullptr)
        return nullptr;
    list->length = path.size();
    std::wmemcpy(list->path, path.c_str(), path.size() + 1);
    if (lpbi->pszDisplayName != nullptr) {
        // Cut so that the name and its terminator fit into MAX_PATH characters.
        const std::wstring name = LastPart(path).substr(0, MAX_PATH - 1);
        std::wmemcpy(lpbi->pszDisplayName, name.c_str(), name.size() + 1);
    }
    return list;
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath) {
    if (pidl == nullptr || pszPath == nullptr)
        return FALSE;
    // A path that does not fit the caller's MAX_PATH characters cannot be given.
    if (pidl->length >= MAX_PATH) {
        *pszPath = L'\0';
        return FALSE;
    }
    // The extra character is the terminator, stored in the list along with the path.
    std::wmemcpy(pszPath, pidl->path, pidl->length + 1);
    return TRUE;
}

HRESULT SHGetMalloc(IMalloc** ppMalloc) {
    if (ppMalloc == nullptr)
        return E_POINTER;
    *ppMalloc = &g_allocator;
    return S_OK;
}
