# Debian's hardening flags for the Linux programs, in this one place: those that dpkg-buildflags
# gives with DEB_BUILD_MAINT_OPTIONS=hardening=+all, less position-independent executables, which
# Debian's compilers make by default. lintian checks the Debian package for them
# (hardening-no-bindnow, hardening-no-fortify-functions, hardening-no-relro). A program linked
# another way (statically, say) adapts them here.
#
# Not in the Windows cross build (these are ELF linker options), nor in the sanitizer and fuzzer
# builds, whose own checks the fortified functions would bypass. _FORTIFY_SOURCE needs the
# optimizer, so only the optimized build types get it.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
   AND NOT BKW_SANITIZE AND NOT BKW_BUILD_FUZZ)
    set(optimized "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
    set(BKW_HARDENING_COMPILE_OPTIONS -fstack-protector-strong -fstack-clash-protection
        -fcf-protection "$<${optimized}:-U_FORTIFY_SOURCE>" "$<${optimized}:-D_FORTIFY_SOURCE=2>")
    # relro: the relocated data read-only after start; now (bind-now): every symbol resolved at
    # start, so that the whole table can be read-only.
    set(BKW_HARDENING_LINK_OPTIONS LINKER:-z,relro LINKER:-z,now)
    add_compile_options(${BKW_HARDENING_COMPILE_OPTIONS})
    add_link_options(${BKW_HARDENING_LINK_OPTIONS})
endif()
