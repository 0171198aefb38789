# Run by `cmake --install` after the bundle is in place: links the extension's command line into
# bin/ as tavrinel-widgets, and registers the installed desktop files with the desktop database
# unless the installation is staged (DESTDIR), where the database belongs to whoever unpacks it.
# Needs TAVRINEL_EXTENSION_LINK_TARGET, relative to bin/.

set(link $ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/tavrinel-widgets)
message(STATUS "Installing: ${link}")
file(MAKE_DIRECTORY $ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin)
file(REMOVE ${link})
file(CREATE_LINK ${TAVRINEL_EXTENSION_LINK_TARGET} ${link} SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES ${link})

if("$ENV{DESTDIR}" STREQUAL "")
    set(applications ${CMAKE_INSTALL_PREFIX}/share/applications)
    find_program(update_desktop_database update-desktop-database)
    if(update_desktop_database)
        message(STATUS "Registering the desktop files of ${applications}")
        execute_process(COMMAND ${update_desktop_database} ${applications}
                        RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(WARNING "update-desktop-database ${applications} failed (${status}): "
                            "tavrinel:// links open only once it is run")
        endif()
    else()
        message(WARNING "update-desktop-database is missing (desktop-file-utils): tavrinel:// "
                        "links open only once it is run on ${applications}")
    endif()
endif()
