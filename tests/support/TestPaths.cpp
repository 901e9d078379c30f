#include "TestPaths.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace bkwtest {

std::filesystem::path TestPath(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        throw std::runtime_error(std::string(name) +
                                 " is not set: run the test through ctest, which sets it");
    return value;
}

} // namespace bkwtest
