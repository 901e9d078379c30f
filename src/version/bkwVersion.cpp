#include "version/bkwVersion.h"

#include <cstring>

#ifdef _WIN32
#include <vector>
#include <windows.h>
#else
#include "version/bkwVersionBuild.h"
#endif

namespace bkw {

std::string VersionFromResourceValue(const char* value, unsigned length) {
    if (value == nullptr || length <= 1)
        return NoVersion;
    const auto* terminator = static_cast<const char*>(std::memchr(value, '\0', length));
    return std::string(value, terminator ? terminator : value + length);
}

#ifdef _WIN32

namespace {

constexpr const char* FileVersionKey = "\\StringFileInfo\\041904E3\\FileVersion";

std::string OwnFilePath() {
    std::vector<char> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size())
            return std::string(path.data(), length);
        path.resize(path.size() * 2);
    }
}

} // namespace

std::string FileVersionOf(const std::string& path) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0)
        return NoVersion;
    std::vector<char> info(size + 1);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, info.data()))
        return NoVersion;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info.data(), FileVersionKey, &value, &length))
        return NoVersion;
    return VersionFromResourceValue(static_cast<const char*>(value), length);
}

std::string ProgramFileVersion() {
    return FileVersionOf(OwnFilePath());
}

#else

std::string ProgramFileVersion() {
    static constexpr char Embedded[] = BKW_EMBEDDED_FILE_VERSION;
    return VersionFromResourceValue(Embedded, sizeof Embedded);
}

#endif

} // namespace bkw
