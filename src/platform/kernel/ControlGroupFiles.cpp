// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/ControlGroupFiles.h"

#include <fstream>
#include <sstream>

namespace platform {

// Reads through a stream, so a file that fails to open gives an empty string, and builds the group
// folders by string work alone, without asking the file system whether they exist.
std::string ReadKernelText(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> GroupFoldersUpward(const std::string& root, std::string path) {
    std::vector<std::string> folders;
    for (;;) {
        folders.push_back(root + (path == "/" ? std::string() : path));
        if (path.empty() || path == "/")
            return folders;
        const std::size_t slash = path.rfind('/');
        // "/a/b" is cut to "/a", then to "/", whose turn adds the bare root and ends the loop.
        path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
}

} // namespace platform
