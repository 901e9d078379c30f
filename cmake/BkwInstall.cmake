# cmake --install: the programs, their manual pages (docs/), the window's icon and the licence into
# the GNU directories; cpack: the Debian package bkw_<version>_amd64.deb of the same files, depending on
# Debian 12's Qt 6 libraries. There is no desktop entry: the window program writes below the
# directory it is started in, and a menu would start it in the home directory.
install(TARGETS bkw-search RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET bkw0001)
    install(TARGETS bkw0001 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # The window's icon, for a shortcut that a player makes to start it in the game's folder.
    install(FILES ${PROJECT_SOURCE_DIR}/src/ui/resources/bkw0001.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
endif()
# Stripped as Debian's dh_strip strips (cpack strips with CPACK_STRIP_FILES, below): also without
# the compilers' version notes, which no program needs.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(program bkw-search bkw0001)
            set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
            if(EXISTS \"\${path}\")
                execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                                        --remove-section=.note \"\${path}\" COMMAND_ERROR_IS_FATAL ANY)
            endif()
        endforeach()
    endif()")
# lintian's notes on what it would otherwise report but the package means (Debian's place).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME bkw)
# Debian's names for the licence and the change log of a package.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
# CHANGELOG.md in Debian's change-log format, as changelog.gz. Its top entry must be the
# project's version, or the build fails: a version without its entry is no release.
set(BKW_CONTACT "the BKW contributors <bkw@contributors.invalid>")
set(BKW_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(
    OUTPUT ${BKW_CHANGELOG_GZ}
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/debian-changelog.sh ${PROJECT_SOURCE_DIR}/CHANGELOG.md bkw
            ${PROJECT_VERSION} ${BKW_CONTACT} ${BKW_CHANGELOG_GZ}
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${CMAKE_CURRENT_LIST_DIR}/debian-changelog.sh
    COMMENT "changelog.gz" VERBATIM)
add_custom_target(changelog ALL DEPENDS ${BKW_CHANGELOG_GZ})
install(FILES ${BKW_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bkw)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The .invalid domain (RFC 2606) can never be an address: Debian's control file needs one, and
# BKW has none.
set(CPACK_PACKAGE_CONTACT ${BKW_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "player searches and shortlists from Championship Manager 00/01 savegames")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "BKW reads an uncompressed savegame of Championship Manager 00/01, finds the\n"
    "players that meet the criteria given (nation, EU nation, free transfer, age,\n"
    "ability, potential, playing roles) and writes them into a saved player search\n"
    "or a shortlist in the game's own .pls format. bkw0001 is the window program,\n"
    "bkw-search the command-line companion. The savegame is only read.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages from the programs' imports (dpkg-shlibdeps), and Qt's platform plugins,
# which the window program loads at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET bkw0001)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME_SUFFIX "")
include(CPack)
