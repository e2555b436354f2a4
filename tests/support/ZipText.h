// SPDX-License-Identifier: AGPL-3.0-or-later
// Office documents are zip packages: a copy of one with a text replaced in every part; and gzip,
// as a compressed picture (.svgz) is made.
#pragma once

#include <string>

// Copies the package, replacing each occurrence of `from` by `to` in every part; false when the
// source is not a package or nothing was replaced.
bool CopyPackageReplacing(const std::string& source, const std::string& target,
                          const std::string& from, const std::string& to);

// Copies the package with the content of every part whose name ends with `nameEnd` replaced by
// `content`; false when the source is not a package or no part has such a name.
bool CopyPackageReplacingPart(const std::string& source, const std::string& target,
                              const std::string& nameEnd, const std::string& content);

// The bytes compressed as gzip writes them.
std::string Gzipped(const std::string& text);
