# Which headers a target may include is what it links, and nothing more.
#
# Every header is included by its path from the repository root ("platform/ui/view/Text.h"), but
# the repository root is on no include path. Each target gets an include root of its own in the
# build tree instead, holding a symbolic link to its folder at the folder's path from the
# repository root. A target's root is public, so a target sees its own folder and the folders of
# what it links; including a folder it does not link fails to compile. The build itself is the
# check that the include graph stays within the link graph (tests/includes shows it failing).
#
#   tavrinel_include_root(<target> [FOLDER <folder>] [ONLY <entry>...] [EXCEPT <entry>...])
#
# FOLDER is the folder from the repository root, by default the one of the calling CMakeLists.
# ONLY links just these entries (files or sub-folders) of the folder instead of the whole folder,
# for a target that owns some headers of a folder shared with other targets. EXCEPT links every
# entry but these: sub-folders that are targets of their own, headers that another target owns.
function(tavrinel_include_root target)
    cmake_parse_arguments(ARG "" "FOLDER" "ONLY;EXCEPT" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "tavrinel_include_root(${target}): unknown ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(ARG_ONLY AND ARG_EXCEPT)
        message(FATAL_ERROR "tavrinel_include_root(${target}): ONLY and EXCEPT exclude each other")
    endif()
    if(NOT ARG_FOLDER)
        file(RELATIVE_PATH ARG_FOLDER ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    set(source ${PROJECT_SOURCE_DIR}/${ARG_FOLDER})
    if(NOT IS_DIRECTORY ${source})
        message(FATAL_ERROR "tavrinel_include_root(${target}): no folder ${ARG_FOLDER}")
    endif()

    # Made anew at each configuration, so that a removed entry does not stay visible. Removing
    # the root removes the links, never what they point to.
    set(root ${PROJECT_BINARY_DIR}/include/${target})
    file(REMOVE_RECURSE ${root})
    set(staged ${root}/${ARG_FOLDER})
    if(NOT ARG_ONLY AND NOT ARG_EXCEPT)
        get_filename_component(parent ${staged} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${source} ${staged} SYMBOLIC)
    else()
        set(entries ${ARG_ONLY})
        if(ARG_EXCEPT)
            # A header added later gets its link at the next build, which configures again.
            # Headers and sub-folders only.
            file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${source}
                 ${source}/*)
            list(FILTER entries EXCLUDE REGEX "\\.(c|cpp|in|txt|xml|py)$")
            list(REMOVE_ITEM entries ${ARG_EXCEPT})
        endif()
        file(MAKE_DIRECTORY ${staged})
        foreach(entry IN LISTS entries)
            if(NOT EXISTS ${source}/${entry})
                message(FATAL_ERROR "tavrinel_include_root(${target}): no ${ARG_FOLDER}/${entry}")
            endif()
            file(CREATE_LINK ${source}/${entry} ${staged}/${entry} SYMBOLIC)
        endforeach()
    endif()

    # Programs and shared libraries keep their headers to themselves: the control library's
    # users see only its public include folder.
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    elseif(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY")
        target_include_directories(${target} PUBLIC ${root})
    else()
        target_include_directories(${target} PRIVATE ${root})
    endif()
endfunction()
