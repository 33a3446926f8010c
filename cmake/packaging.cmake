# The Debian package: `cmake --build <build> --target package` makes tallowmere_<version>_<arch>.deb
# from what `cmake --install` installs, under /usr, and tallowmere-dbgsym_<version>_<arch>.ddeb
# with the debug symbols the main package's binaries are stripped of.
set(TALLOWMERE_MAINTAINER "The Tallowmere developers <developers@tallowmere.example>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallowmere)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TALLOWMERE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "landing page viewer with a sandboxed browser window")
set(CPACK_PACKAGE_DESCRIPTION
    "A small desktop program whose main window opens the Tallowmere landing page\n\
in a separate WebKitGTK window, with its own back, forward and reload buttons.\n\
Web pages run in the browser engine's bubblewrap sandbox. A second button\n\
deletes everything the engine stored: cookies, local storage, caches and its\n\
data folder.")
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
# The debug symbols go to their own package, under /usr/lib/debug/.build-id, and the main
# package's binaries are stripped as they are split (so CPACK_STRIP_FILES stays off: it would
# strip them before).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_STRIP_FILES OFF)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/dbgsym_package_fixes.cmake)
include(CPack)
