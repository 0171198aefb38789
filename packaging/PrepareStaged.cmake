# CPack runs this after staging the installation, before it packs it:
# - strips the ELF files that were installed as plain files (the bundle is copied as a folder,
#   which CPACK_STRIP_FILES does not reach); links are left alone: the bundle's Python runtime
#   links to the system's own files;
# - makes the links to the system's files relative (the bundle's Python runtime), as Debian
#   wants links within /usr;
# - lists every file under /etc as a configuration file (dpkg keeps a person's changes to them).
# The staged tree holds one folder per component, each the root of its package.
# Needs CPACK_TAVRINEL_CONFFILES, the control file to write (CPack passes on CPACK_ variables).

# Folders linked into the bundle (the system Python's) are not walked: their files are the
# system's own, never to be touched.
cmake_policy(SET CMP0009 NEW)
find_program(strip strip REQUIRED)
set(staged_root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${staged_root}/*")
set(conffiles "")
file(REAL_PATH ${staged_root} real_root)
foreach(file IN LISTS staged)
    # The path where the package installs the file: from its /usr or /etc on, past the folders
    # of the staging area and of the component.
    string(LENGTH "${staged_root}" root_length)
    string(SUBSTRING "${file}" ${root_length} -1 installed)
    string(FIND "${installed}/" "/usr/" at_usr)
    string(FIND "${installed}/" "/etc/" at_etc)
    if(at_usr LESS 0 OR (at_etc GREATER_EQUAL 0 AND at_etc LESS at_usr))
        set(at_usr ${at_etc})
    endif()
    if(at_usr LESS 0)
        continue()  # a component's own folder
    endif()
    string(SUBSTRING "${installed}" ${at_usr} -1 installed)
    if(IS_SYMLINK ${file})
        file(READ_SYMLINK ${file} target)
        if(target MATCHES "^/usr/")
            get_filename_component(folder "${installed}" DIRECTORY)
            file(RELATIVE_PATH relative "${folder}" "${target}")
            file(REMOVE ${file})
            file(CREATE_LINK "${relative}" ${file} SYMBOLIC)
        endif()
        continue()
    endif()
    if(IS_DIRECTORY ${file})
        continue()
    endif()
    # Only the staged tree's own files: never one reached through a link.
    file(REAL_PATH ${file} real_file)
    string(FIND "${real_file}" "${real_root}/" inside)
    if(IS_SYMLINK ${file} OR NOT inside EQUAL 0)
        continue()
    endif()
    if(installed MATCHES "^/etc/")
        string(APPEND conffiles "${installed}\n")
    endif()
    # Shared libraries are read, never run: lintian wants them without the executable bit.
    if(installed MATCHES "\\.so(\\.[0-9]+)*$")
        file(CHMOD ${file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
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
