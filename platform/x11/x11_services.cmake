# The desktop services of the X layer: Xft for the message-box window and
# libdbus for the file-chooser and settings portals.
pkg_check_modules(KMO_X11_SERVICES REQUIRED IMPORTED_TARGET xft dbus-1)
target_link_libraries(kmo_platform_x11 PUBLIC PkgConfig::KMO_X11_SERVICES)
