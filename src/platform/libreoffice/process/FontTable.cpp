#include "platform/libreoffice/process/FontTable.h"

#include "platform/kernel/Module.h"

#include <string_view>
#include <unistd.h>

namespace platform::office {

std::string FontTablePath() {
    std::string executable;
    if (!ExecutablePath(executable))
        return {};
    const std::string folder = executable.substr(0, executable.rfind('/') + 1);
    for (const std::string& candidate :
         {folder + kFontTableName, folder + "../share/pagecast/" + kFontTableName}) {
        if (::access(candidate.c_str(), R_OK) == 0)
            return candidate;
    }
    return {};
}

std::vector<std::string> OfficeEnvironment() {
    static constexpr std::string_view kVariable = "FONTCONFIG_FILE=";
    const std::string table = FontTablePath();
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (table.empty() || !std::string_view(*entry).starts_with(kVariable))
            environment.emplace_back(*entry);
    }
    if (!table.empty())
        environment.push_back(std::string(kVariable) + table);
    return environment;
}

} // namespace platform::office
