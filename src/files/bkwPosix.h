// What the POSIX sources of the file layer share. Included by them alone.
#pragma once

#include <system_error>

namespace bkw::files::posix {

[[noreturn]] inline void ThrowErrno(int error) {
    throw std::system_error(error, std::generic_category());
}

inline std::error_code ErrnoCode(int error) {
    return {error, std::generic_category()};
}

} // namespace bkw::files::posix
