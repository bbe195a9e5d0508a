# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack -G DEB` in the build folder makes
# kavio_<version>_<arch>.deb from everything `cmake --install` puts in place
# (the player, skinpeek and its thumbnailer, the data files) under /usr.
# The library dependencies come from dpkg-shlibdeps; the desktop database,
# the MIME database and the icon cache are refreshed by the file triggers
# of desktop-file-utils, shared-mime-info and hicolor-icon-theme, which
# watch the folders the files go to.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kavio)
set(CPACK_PACKAGE_VENDOR "The Kavio developers")
set(CPACK_PACKAGE_CONTACT "The Kavio developers <kavio@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music player whose windows are cut out of classic skins")
# One string: set() with several would join them with ";" into a list.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Kavio plays audio files, playlists and internet radio streams in windows\n"
       "drawn from classic skin archives (.wsz), with an equalizer, a playlist,\n"
       "an album-art window and a media library. It shows what plays in the\n"
       "desktop's media controls (MPRIS). The package also holds skinpeek, the\n"
       "file managers' thumbnailer of skin archives.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://kavio.github.io/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What shlibdeps can't see: Qt loads its X11 platform plug-in at run time,
# the player libzip when it first unpacks a skin archive and SQLite when it
# first opens a media library, and Qt's SVG plug-ins draw the desktop
# theme's icons in the preferences (most themes ship them as SVG).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libzip4, libsqlite3-0, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, shared-mime-info, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_STRIP_FILES ON)
# Everything in one package, whatever the install component.
set(CPACK_DEB_COMPONENT_INSTALL OFF)
include(CPack)
