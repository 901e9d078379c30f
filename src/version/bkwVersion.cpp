#include "version/bkwVersion.h"

#include <cstring>

namespace bkw {

std::string VersionFromResourceValue(const char* value, unsigned length) {
    if (value == nullptr || length <= 1)
        return NoVersion;
    const auto* terminator = static_cast<const char*>(std::memchr(value, '\0', length));
    return std::string(value, terminator ? terminator : value + length);
}

} // namespace bkw
