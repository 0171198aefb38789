# Makes the bundle's python folder a home for the system's Python 3.11 runtime, all by links:
#   lib/libpython3.12.so      -> SYSTEM_LIBRARY (the name the launcher loads)
#   lib/python3.11/<entry>    -> each entry of SYSTEM_STDLIB
#   bin/python3               -> SYSTEM_EXECUTABLE
#   lib/python3/dist-packages/<name> -> each folder of SYSTEM_PACKAGES (a list; may be empty)
# The rest of lib/python3/dist-packages, where the host package goes, is left alone.
# Run with cmake -DPYTHON_HOME=... -DSYSTEM_LIBRARY=... -DSYSTEM_STDLIB=... -DSYSTEM_EXECUTABLE=...
#                [-DSYSTEM_PACKAGES=...] -P

foreach(variable PYTHON_HOME SYSTEM_LIBRARY SYSTEM_STDLIB SYSTEM_EXECUTABLE)
    if(NOT ${variable})
        message(FATAL_ERROR "LinkSystemPython.cmake: ${variable} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${PYTHON_HOME}/lib/python3.11 ${PYTHON_HOME}/bin)
file(REMOVE ${PYTHON_HOME}/lib/libpython3.12.so)
file(MAKE_DIRECTORY ${PYTHON_HOME}/lib/python3.11 ${PYTHON_HOME}/bin)

file(CREATE_LINK ${SYSTEM_LIBRARY} ${PYTHON_HOME}/lib/libpython3.12.so SYMBOLIC)
file(CREATE_LINK ${SYSTEM_EXECUTABLE} ${PYTHON_HOME}/bin/python3 SYMBOLIC)
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SYSTEM_STDLIB} ${SYSTEM_STDLIB}/*)
foreach(entry IN LISTS entries)
    file(CREATE_LINK ${SYSTEM_STDLIB}/${entry} ${PYTHON_HOME}/lib/python3.11/${entry} SYMBOLIC)
endforeach()

foreach(package IN LISTS SYSTEM_PACKAGES)
    get_filename_component(name ${package} NAME)
    set(link ${PYTHON_HOME}/lib/python3/dist-packages/${name})
    file(REMOVE ${link})
    file(MAKE_DIRECTORY ${PYTHON_HOME}/lib/python3/dist-packages)
    file(CREATE_LINK ${package} ${link} SYMBOLIC)
endforeach()
