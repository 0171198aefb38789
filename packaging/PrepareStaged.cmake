# CPack runs this after staging the installation, before it packs it:
# - strips the ELF files that were installed as plain files (the bundle is copied as a folder,
#   which CPACK_STRIP_FILES does not reach); links are left alone: the bundle's Python runtime
#   links to the system's own files;
# - lists every file under /etc as a configuration file (dpkg keeps a person's changes to them).
# Needs CPACK_TAVRINEL_CONFFILES, the control file to write (CPack passes on CPACK_ variables).

find_program(strip strip REQUIRED)
set(staged_root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${staged_root}/*")
set(conffiles "")
foreach(file IN LISTS staged)
    if(IS_SYMLINK ${file})
        continue()
    endif()
    file(RELATIVE_PATH installed ${staged_root} ${file})
    if(installed MATCHES "^etc/")
        string(APPEND conffiles "/${installed}\n")
    endif()
    file(READ ${file} magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        execute_process(COMMAND ${strip} --strip-unneeded --remove-section=.comment
                                --remove-section=.note ${file}
                        RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "strip failed on ${file}")
        endif()
    endif()
endforeach()
file(WRITE ${CPACK_TAVRINEL_CONFFILES} "${conffiles}")
