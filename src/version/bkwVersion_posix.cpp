// The version built into the program, where the program file carries no version resource.
#include "version/bkwVersion.h"

#include "version/bkwVersionBuild.h"

namespace bkw {

std::string ProgramFileVersion() {
    static constexpr char Embedded[] = BKW_EMBEDDED_FILE_VERSION;
    return VersionFromResourceValue(Embedded, sizeof Embedded);
}

} // namespace bkw
