# Windows version resources. Each program file carries a VERSIONINFO resource made from the
# project's version (project(BKW VERSION a.b.c.d)): FileVersion "a.b.c.d" in string table
# "041904E3" and FILEVERSION a,b,c,d. Elsewhere this does nothing.
if(WIN32)
    enable_language(RC)
endif()

set(BKW_VERSION_RESOURCE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/../src/win/version.rc.in)

# bkw_add_version_resource(target description): gives an executable its version resource.
function(bkw_add_version_resource target description)
    if(NOT WIN32)
        return()
    endif()
    get_target_property(BKW_RESOURCE_NAME ${target} OUTPUT_NAME)
    if(NOT BKW_RESOURCE_NAME)
        set(BKW_RESOURCE_NAME ${target})
    endif()
    set(BKW_RESOURCE_DESCRIPTION "${description}")
    set(rc ${CMAKE_BINARY_DIR}/win/${target}-version.rc)
    configure_file(${BKW_VERSION_RESOURCE_TEMPLATE} ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()

foreach(program IN ITEMS bkw0001 bkw-search)
    if(TARGET ${program})
        bkw_add_version_resource(${program} "${PROJECT_DESCRIPTION}")
    endif()
endforeach()
