# Run by `cmake --install`: writes the desktop file, the D-Bus service files and the systemd user
# unit for the bundle installed under CMAKE_INSTALL_PREFIX, and links widgetd into bin/. Files
# land under DESTDIR when it is set; the paths inside them never include it.
# Needs TAVRINEL_BUNDLE_ID, TAVRINEL_URL_SCHEME, WIDGETD_INTERFACE and TAVRINEL_INSTALL_STAGE.

include(${CMAKE_CURRENT_LIST_DIR}/ServiceFiles.cmake)

set(prefix ${CMAKE_INSTALL_PREFIX})
set(bundle ${prefix}/lib/tavrinel/Tavrinel.app)
set(stage ${TAVRINEL_INSTALL_STAGE})
file(REMOVE_RECURSE ${stage})

tavrinel_widgetd_service_files(${stage}/widgetd ${bundle}/Contents/Helpers/widgetd)
tavrinel_application_files(${stage}/applications/${TAVRINEL_BUNDLE_ID}.desktop
                           ${stage}/dbus-1/services ${bundle}/Contents/MacOS/Tavrinel)
tavrinel_gallery_desktop_file(${stage}/applications/app.tavrinel.WidgetGallery.desktop
                              ${bundle}/Contents/Helpers/widgetd)

# Inside the bundle, where widgetd's own documentation says they are.
file(INSTALL ${stage}/widgetd/dbus-1 ${stage}/widgetd/systemd ${stage}/widgetd/autostart
     DESTINATION ${bundle}/Contents/Resources)
# Where the session bus, systemd (user units under the data folders) and the desktop look.
file(INSTALL ${stage}/widgetd/dbus-1/services/app.tavrinel.WidgetHost1.service
             ${stage}/dbus-1/services/${TAVRINEL_BUNDLE_ID}.service
     DESTINATION ${prefix}/share/dbus-1/services)
file(INSTALL ${stage}/widgetd/dbus-1/interfaces/app.tavrinel.WidgetHost1.xml
     DESTINATION ${prefix}/share/dbus-1/interfaces)
file(INSTALL ${stage}/widgetd/systemd/user/tavrinel-widgetd.service
             ${stage}/widgetd/systemd/user/tavrinel-widgetd-desktop.service
     DESTINATION ${prefix}/share/systemd/user)
# Where sessions look for what starts with them (XDG autostart): the system's /etc/xdg for
# /usr, the user's own configuration folder for ~/.local, else etc/xdg under the prefix (a
# folder of XDG_CONFIG_DIRS there).
if(prefix STREQUAL "/usr")
    set(autostart /etc/xdg/autostart)
elseif(DEFINED ENV{HOME} AND prefix STREQUAL "$ENV{HOME}/.local")
    if(DEFINED ENV{XDG_CONFIG_HOME} AND NOT "$ENV{XDG_CONFIG_HOME}" STREQUAL "")
        set(autostart $ENV{XDG_CONFIG_HOME}/autostart)
    else()
        set(autostart $ENV{HOME}/.config/autostart)
    endif()
else()
    set(autostart ${prefix}/etc/xdg/autostart)
endif()
file(INSTALL ${stage}/widgetd/autostart/app.tavrinel.WidgetDesktop.desktop
     DESTINATION ${autostart})
file(INSTALL ${stage}/applications/${TAVRINEL_BUNDLE_ID}.desktop
             ${stage}/applications/app.tavrinel.WidgetGallery.desktop
     DESTINATION ${prefix}/share/applications)

# widgetd finds the bundle's extension from its own resolved path, so a link serves. Relative,
# so that a staged (DESTDIR) installation moves whole.
set(link $ENV{DESTDIR}${prefix}/bin/widgetd)
message(STATUS "Installing: ${link}")
file(MAKE_DIRECTORY $ENV{DESTDIR}${prefix}/bin)
file(REMOVE ${link})
file(CREATE_LINK ../lib/tavrinel/Tavrinel.app/Contents/Helpers/widgetd ${link} SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES ${link})
