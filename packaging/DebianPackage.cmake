# The Debian package of the whole installation, built by `cpack -G DEB` (`make package`) from an
# already built tree: CPack stages `cmake --install` with DESTDIR, so the installed files name
# /usr, and runs dpkg-shlibdeps on every ELF file it stages, which gives the same shared-library
# dependencies as a debian/ folder's ${shlibs:Depends}, without building a second time.

set(TAVRINEL_DEBIAN_RELEASE 1)
set(TAVRINEL_DEBIAN_VERSION ${PROJECT_VERSION}-${TAVRINEL_DEBIAN_RELEASE})
set(TAVRINEL_DEBIAN_MAINTAINER "Tavrinel <dev@tavrinel.app>")

# Debian's documentation files: the copyright, and the changelog compressed as dpkg expects.
set(doc ${CMAKE_CURRENT_BINARY_DIR}/debian-doc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${doc}/changelog.Debian @ONLY)
add_custom_command(
    OUTPUT ${doc}/changelog.Debian.gz
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${doc}/changelog.Debian ${doc}/changelog.Debian.gz
    DEPENDS ${doc}/changelog.Debian
    VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${doc}/changelog.Debian.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${doc}/changelog.Debian.gz
        DESTINATION share/doc/tavrinel PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        COMPONENT Tavrinel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrinel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Tavrinel)
set(CPACK_PACKAGE_CONTACT ${TAVRINEL_DEBIAN_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "plugins of Tavrinel as widgets on the desktop")
# Staged with DESTDIR and installed as if into /usr: the install steps write the installed
# paths into the service files, the unit and the desktop file.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PrepareStaged.cmake)
# Written by that script, read when the package is made.
set(TAVRINEL_CONFFILES ${CMAKE_CURRENT_BINARY_DIR}/debian-control/conffiles)
set(CPACK_TAVRINEL_CONFFILES ${TAVRINEL_CONFFILES})
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${TAVRINEL_CONFFILES})
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/debian-control)
file(TOUCH ${TAVRINEL_CONFFILES})
set(CPACK_PACKAGE_FILE_NAME tavrinel_${TAVRINEL_DEBIAN_VERSION}_amd64)

set(CPACK_DEBIAN_PACKAGE_NAME tavrinel)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TAVRINEL_DEBIAN_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TAVRINEL_DEBIAN_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tavrinel.app/)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "plugins of Tavrinel as widgets on the desktop
 Tavrinel shows what its plugins publish (weather, downloads, music, notes,
 tasks, a timer) as widgets on the desktop, in three sizes, light or dark as
 the desktop prefers; a click opens the plugin in the application.
 .
 This package holds the widget host (widgetd), its desktop front end, started
 with the graphical session, the widget extension (tavrinel-widgets), the
 application bundle with its launcher, and the control library with which a
 host application reloads its widgets.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What dpkg-shlibdeps cannot see: libraries opened at run time (the embedded Python runtime and
# its standard library, libvips for thumbnails), the Python bindings the host application uses,
# the fonts the widgets are drawn with, and the session bus that starts widgetd.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libpython3.11, libpython3.11-stdlib, python3.11-minimal, python3-gi, gir1.2-glib-2.0, libvips42, fonts-inter, fonts-noto-color-emoji, fonts-material-design-icons-iconfont, dbus-user-session | dbus-x11")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, bash-completion, libglib2.0-bin")

include(CPack)
