# The Debian package: `cmake --build <build> --target package` makes tallowmere_<version>_<arch>.deb
# from what `cmake --install` installs, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallowmere)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Tallowmere developers <developers@tallowmere.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tallowmere landing page in its own browser window")
set(CPACK_PACKAGE_DESCRIPTION
    "A small GTK 3 program that opens the Tallowmere landing page in a separate\n\
WebKitGTK window with its own back, forward and reload buttons, and clears\n\
everything the browser engine stored on request.")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies come from the executable's and the engine module's libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Pages run in the engine's sandbox only: without it web views stay unavailable.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "bubblewrap, xdg-dbus-proxy")
# HTTPS needs the system's certificates; the buttons use the theme's icons, and the
# application icon is an SVG, which GTK draws through the SVG image loader.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates, adwaita-icon-theme, librsvg2-common")
set(CPACK_STRIP_FILES ON)
include(CPack)
