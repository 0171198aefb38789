# The Debian packages of the installation, built by `cpack -G DEB` (`make package`) from an
# already built tree. CPack stages `cmake --install` with DESTDIR, so the installed files name
# /usr, and runs dpkg-shlibdeps on every ELF file it stages: the same shared-library dependencies
# as a debian/ folder's ${shlibs:Depends}, without building a second time.
#
# Three packages, one per install component, as Debian splits a library:
#   tavrinel                  everything a desktop user needs (component Tavrinel), the control
#                             library included inside the bundle, where host applications load it
#   libtavrinelwidgets1       the control library on the system's library path (TavrinelWidgets)
#   libtavrinelwidgets-dev    its header, plain name, pkg-config file and manual pages
#                             (TavrinelWidgetsDevelopment)
#
# lintian finds no errors. Warnings left, and why:
#   initial-upload-closes-no-bugs   the packages are not uploaded to Debian, so there is no bug
#   maintainer-script-empty         the library's postinst/postrm, which stop CPack's ldconfig
#                                   calls (dpkg's trigger does that)
#   pkg-config-unavailable-for-cross-compilation   the library lies in /usr/lib, not in the
#                                   multiarch folder: the package tree is configured for /usr/local
#   control-file-is-empty [conffiles]   only while nothing is installed under /etc

set(TAVRINEL_DEBIAN_RELEASE 1)
set(TAVRINEL_DEBIAN_VERSION ${PROJECT_VERSION}-${TAVRINEL_DEBIAN_RELEASE})
set(TAVRINEL_DEBIAN_MAINTAINER "Tavrinel <dev@tavrinel.app>")

# Debian's documentation files of each package: the copyright, and the changelog compressed as
# dpkg expects.
set(doc ${CMAKE_CURRENT_BINARY_DIR}/debian-doc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${doc}/changelog.Debian @ONLY)
add_custom_command(
    OUTPUT ${doc}/changelog.Debian.gz
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${doc}/changelog.Debian ${doc}/changelog.Debian.gz
    DEPENDS ${doc}/changelog.Debian
    VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${doc}/changelog.Debian.gz)
foreach(package_component IN ITEMS "tavrinel;Tavrinel" "libtavrinelwidgets1;TavrinelWidgets"
                                   "libtavrinelwidgets-dev;TavrinelWidgetsDevelopment")
    list(GET package_component 0 package)
    list(GET package_component 1 component)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${doc}/changelog.Debian.gz
            DESTINATION share/doc/${package} COMPONENT ${component})
endforeach()

# The library's control files: who provides it (shlibs), and the dynamic loader's cache brought
# up to date by dpkg's trigger rather than by a maintainer script.
set(library_control ${CMAKE_CURRENT_BINARY_DIR}/debian-control/library)
file(WRITE ${library_control}/shlibs
     "libTavrinelWidgets 1 libtavrinelwidgets1 (>= ${PROJECT_VERSION})\n")
file(WRITE ${library_control}/triggers "activate-noawait ldconfig\n")
# CPack writes maintainer scripts that run ldconfig for any library under /usr/lib unless the
# package brings its own: these do nothing, the trigger above does the work.
foreach(script postinst postrm)
    file(WRITE ${library_control}/${script}
         "#!/bin/sh\n# The loader's cache is brought up to date by dpkg's ldconfig trigger.\nset -e\nexit 0\n")
    file(CHMOD ${library_control}/${script} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
# The configuration files of the main package (what it installs under /etc), written when the
# package is made (PrepareStaged.cmake).
set(main_control ${CMAKE_CURRENT_BINARY_DIR}/debian-control/main)
file(MAKE_DIRECTORY ${main_control})
file(TOUCH ${main_control}/conffiles)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrinel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Tavrinel)
set(CPACK_PACKAGE_CONTACT ${TAVRINEL_DEBIAN_MAINTAINER})
# Staged with DESTDIR and installed as if into /usr: the install steps write the installed
# paths into the service files, the unit and the desktop file.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PrepareStaged.cmake)
set(CPACK_TAVRINEL_CONFFILES ${main_control}/conffiles)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Tavrinel TavrinelWidgets TavrinelWidgetsDevelopment)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE tavrinel)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TAVRINEL_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TAVRINEL_DEBIAN_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tavrinel.app/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_TAVRINEL_PACKAGE_NAME tavrinel)
set(CPACK_DEBIAN_TAVRINEL_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TAVRINEL_DESCRIPTION
    "plugins of Tavrinel as widgets on the desktop
Tavrinel shows what its plugins publish (weather, downloads, music, notes,
tasks, a timer) as widgets on the desktop, in three sizes, light or dark as
the desktop prefers; a click opens the plugin in the application.
.
This package holds the widget host (widgetd), its desktop front end, started
with the graphical session, the widget extension (tavrinel-widgets) and the
application bundle with its launcher.")
# What dpkg-shlibdeps cannot see: libraries opened at run time (the embedded Python runtime and
# its standard library, libvips for thumbnails), the Python bindings the host application uses,
# the fonts the widgets are drawn with, and the session bus that starts widgetd.
set(CPACK_DEBIAN_TAVRINEL_PACKAGE_DEPENDS
    "libpython3.11, libpython3.11-stdlib, python3.11, python3-gi, gir1.2-glib-2.0, libvips42, fonts-inter, fonts-noto-color-emoji, fonts-material-design-icons-iconfont, dbus-user-session | dbus-x11")
set(CPACK_DEBIAN_TAVRINEL_PACKAGE_RECOMMENDS "desktop-file-utils, bash-completion, libglib2.0-bin")
set(CPACK_DEBIAN_TAVRINEL_PACKAGE_CONTROL_EXTRA ${main_control}/conffiles)

set(CPACK_DEBIAN_TAVRINELWIDGETS_PACKAGE_NAME libtavrinelwidgets1)
set(CPACK_DEBIAN_TAVRINELWIDGETS_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_TAVRINELWIDGETS_DESCRIPTION
    "reload the Tavrinel widgets from a host application
libTavrinelWidgets tells the widget host of Tavrinel that a host
application's plugins published something new, and lists the widgets the
user placed. It speaks to the host on the session bus.")
set(CPACK_DEBIAN_TAVRINELWIDGETS_PACKAGE_CONTROL_EXTRA
    ${library_control}/shlibs ${library_control}/triggers ${library_control}/postinst
    ${library_control}/postrm)

set(CPACK_DEBIAN_TAVRINELWIDGETSDEVELOPMENT_PACKAGE_NAME libtavrinelwidgets-dev)
set(CPACK_DEBIAN_TAVRINELWIDGETSDEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_TAVRINELWIDGETSDEVELOPMENT_PACKAGE_DEPENDS
    "libtavrinelwidgets1 (= ${TAVRINEL_DEBIAN_VERSION})")
set(CPACK_COMPONENT_TAVRINELWIDGETSDEVELOPMENT_DESCRIPTION
    "reload the Tavrinel widgets from a host application (development files)
The header, the pkg-config file and the manual pages of libTavrinelWidgets,
with which a host application of Tavrinel reloads its widgets and lists the
placed ones.")

include(CPack)
