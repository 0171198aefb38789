# The files through which the desktop, the session bus and systemd find the application and its
# widget host, written for wherever the bundle lies: the build tree at configure time, or the
# installation prefix at install time (this file is then included by the install script).
# Templates are read from beside this file. Needs TAVRINEL_BUNDLE_ID and TAVRINEL_URL_SCHEME.

set(TAVRINEL_SERVICE_TEMPLATES ${CMAKE_CURRENT_LIST_DIR})

function(tavrinel_refuse_line_breaks path)
    if(path MATCHES "[\n\r]")
        message(FATAL_ERROR "The path holds a line break: ${path}")
    endif()
endfunction()

# The widget host's D-Bus service file, systemd user unit and interface (WIDGETD_INTERFACE), and
# its desktop front end's user unit and autostart entry, under `folder` (dbus-1/services,
# systemd/user, dbus-1/interfaces, autostart), starting `program`. Both formats
# read the program as one double-quoted word.
function(tavrinel_widgetd_service_files folder program)
    tavrinel_refuse_line_breaks("${program}")
    string(REPLACE "\\" "\\\\" quoted "${program}")
    string(REPLACE "\"" "\\\"" quoted "${quoted}")
    set(WIDGETD_DBUS_EXEC "\"${quoted}\"")
    string(REPLACE "%" "%%" systemd "${quoted}")
    string(REPLACE "$" "$$" systemd "${systemd}")
    set(WIDGETD_SYSTEMD_EXEC "\"${systemd}\"")
    configure_file(${TAVRINEL_SERVICE_TEMPLATES}/WidgetHost1.service.in
                   ${folder}/dbus-1/services/app.tavrinel.WidgetHost1.service @ONLY)
    configure_file(${TAVRINEL_SERVICE_TEMPLATES}/tavrinel-widgetd.service.in
                   ${folder}/systemd/user/tavrinel-widgetd.service @ONLY)
    # The desktop front end, started with the graphical session: a user unit, and an XDG
    # autostart entry for sessions without systemd (one front end runs per session whatever
    # starts it). The entry's Exec is quoted and escaped as the application's desktop file's is.
    configure_file(${TAVRINEL_SERVICE_TEMPLATES}/tavrinel-widgetd-desktop.service.in
                   ${folder}/systemd/user/tavrinel-widgetd-desktop.service @ONLY)
    string(REPLACE "\\" "\\\\" WIDGETD_DESKTOP_TRY_EXEC "${program}")
    string(REPLACE "\\" "\\\\\\\\" exec "${program}")
    string(REPLACE "\"" "\\\\\"" exec "${exec}")
    string(REPLACE "`" "\\\\`" exec "${exec}")
    string(REPLACE "$" "\\\\$" exec "${exec}")
    string(REPLACE "%" "%%" exec "${exec}")
    set(WIDGETD_DESKTOP_EXEC "\"${exec}\"")
    configure_file(${TAVRINEL_SERVICE_TEMPLATES}/WidgetDesktop.desktop.in
                   ${folder}/autostart/app.tavrinel.WidgetDesktop.desktop @ONLY)
    configure_file(${WIDGETD_INTERFACE} ${folder}/dbus-1/interfaces/app.tavrinel.WidgetHost1.xml COPYONLY)
endfunction()

# The application's desktop file, named after the application id (D-Bus activation finds the
# application by it), written as `desktop_file`, and the session bus service that starts
# `launcher` when a link comes for an application that is not running, in `services_folder`.
function(tavrinel_application_files desktop_file services_folder launcher)
    tavrinel_refuse_line_breaks("${launcher}")
    # Exec is quoted, and escaped twice (once for the quoted argument, once for the string
    # value), so that any folder works.
    string(REPLACE "\\" "\\\\" TAVRINEL_DESKTOP_TRY_EXEC "${launcher}")
    string(REPLACE "\\" "\\\\\\\\" exec "${launcher}")
    string(REPLACE "\"" "\\\\\"" exec "${exec}")
    string(REPLACE "`" "\\\\`" exec "${exec}")
    string(REPLACE "$" "\\\\$" exec "${exec}")
    string(REPLACE "%" "%%" exec "${exec}")
    set(TAVRINEL_DESKTOP_EXEC "\"${exec}\"")
    configure_file(${TAVRINEL_SERVICE_TEMPLATES}/Tavrinel.desktop.in ${desktop_file} @ONLY)

    # dbus-daemon reads Exec as a key file's string (backslashes escaped), then splits it as a
    # shell would, without running one: single quotes keep any folder name whole.
    string(REPLACE "'" "'\\''" exec "${launcher}")
    string(REPLACE "\\" "\\\\" TAVRINEL_DBUS_EXEC "'${exec}'")
    configure_file(${TAVRINEL_SERVICE_TEMPLATES}/Tavrinel.service.in
                   ${services_folder}/${TAVRINEL_BUNDLE_ID}.service @ONLY)
endfunction()

# The gallery window's desktop file ("Widgets" in the application menu), named after the
# gallery's application id and written as `desktop_file`, starting `widgetd gallery`.
function(tavrinel_gallery_desktop_file desktop_file widgetd)
    tavrinel_refuse_line_breaks("${widgetd}")
    string(REPLACE "\\" "\\\\" WIDGETD_DESKTOP_TRY_EXEC "${widgetd}")
    string(REPLACE "\\" "\\\\\\\\" exec "${widgetd}")
    string(REPLACE "\"" "\\\\\"" exec "${exec}")
    string(REPLACE "`" "\\\\`" exec "${exec}")
    string(REPLACE "$" "\\\\$" exec "${exec}")
    string(REPLACE "%" "%%" exec "${exec}")
    set(WIDGETD_DESKTOP_EXEC "\"${exec}\"")
    configure_file(${TAVRINEL_SERVICE_TEMPLATES}/WidgetGallery.desktop.in ${desktop_file} @ONLY)
endfunction()
