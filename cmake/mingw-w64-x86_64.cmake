# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64):
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH=$(bash scripts/windows-qt.sh) -DQT_HOST_PATH=/usr
# (or -DBKW_BUILD_GUI=OFF for the core and bkw-search.exe alone).
# The compilers and where to find the target's libraries, nothing else: scripts/windows-qt.sh
# builds the Windows Qt with this file too. How BKW's programs are linked, and that the tests run
# under Wine, is in CMakeLists.txt.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BKW_MINGW_TRIPLE x86_64-w64-mingw32)
# The -posix variant: GCC 12's std::thread and std::mutex need its winpthreads threading model.
set(CMAKE_C_COMPILER ${BKW_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BKW_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BKW_MINGW_TRIPLE}-windres)

# Packages built for Windows outside the mingw root, such as the Qt of scripts/windows-qt.sh,
# are found through CMAKE_PREFIX_PATH.
set(CMAKE_FIND_ROOT_PATH /usr/${BKW_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
