// SPDX-License-Identifier: AGPL-3.0-or-later
// The output folder as the job names its files: the folder and the file name joined directly.
#pragma once

#include <string>

// The folder with one separator appended when it is not empty and does not end in one.
std::wstring NormaliseFolder(const std::wstring& folder);
