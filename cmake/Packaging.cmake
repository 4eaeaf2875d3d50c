# The Debian package: `cpack -G DEB` in a build folder (or `make package` at the top) gives
# komalore_<version>-<revision>_<arch>.deb with what `cmake --install` puts under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME komalore)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Komalore developers")
set(CPACK_PACKAGE_CONTACT "${KOMALORE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tool for lettering comic pages with balloon text")
# The extended description, as dpkg shows it: lines within 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Komalore shows a comic page (a BMP file) in a fixed-size dialog window with a
Japanese user interface, overlays typed balloon text at a clicked position and
saves the lettered page as a new 24-bit BMP. A first start puts a demo page
into the drive folder it makes.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KOMALORE_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KOMALORE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KOMALORE_HOMEPAGE}")
# dpkg-shlibdeps names each library the program links with the version it needs; the list
# adds only what no link shows: a Japanese font for the dialogs and the lettering.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic | fonts-vlgothic | fonts-noto-cjk")

include(CPack)
