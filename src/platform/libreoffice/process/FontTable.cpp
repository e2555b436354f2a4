// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/process/FontTable.h"

#include "platform/kernel/Module.h"

#include <unistd.h>

namespace platform::office {

// The order of the candidates decides: the first readable one wins, and one that exists but cannot
// be read is passed over.
std::string FontTablePath() {
    for (const std::string& candidate : ProgramFileCandidates(kFontTableName, "share/pagecast")) {
        if (::access(candidate.c_str(), R_OK) == 0)
            return candidate;
    }
    return {};
}

} // namespace platform::office
