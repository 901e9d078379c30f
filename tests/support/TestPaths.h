// The folders and programs that a test reads, given at run time by its CTest registration
// (tests/*/CMakeLists.txt) in the environment rather than compiled in: a compile line that names
// no folder of this clone lets ccache reuse the objects that a clone in another folder compiled.
#pragma once

#include <filesystem>

namespace bkwtest {

// The path in the environment variable `name`. Throws std::runtime_error when it is not set, as
// when the test program runs without CTest.
std::filesystem::path TestPath(const char* name);

} // namespace bkwtest
