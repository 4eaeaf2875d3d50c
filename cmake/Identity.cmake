# Who and what the program is to desktops and package managers: the AppStream id (which also
# names the desktop entry), the home page with the screenshot, the maintainer and the licence.
# Each is a cache variable, so that a distribution's build can set its own.
set(KOMALORE_APP_ID "io.github.komalore.komalore" CACHE STRING
    "Reverse-DNS id of the AppStream component and name of the desktop entry")
set(KOMALORE_HOMEPAGE "https://komalore.github.io" CACHE STRING "The program's home page")
set(KOMALORE_SCREENSHOT_URL "${KOMALORE_HOMEPAGE}/screenshot.png" CACHE STRING
    "Where software centres fetch docs/screenshot.png from")
set(KOMALORE_MAINTAINER "Komalore developers <dev@komalore.invalid>" CACHE STRING
    "Maintainer of the Debian package, as Name <address>")
# No licence has been granted for the program yet: all rights stay with its developers.
set(KOMALORE_LICENSE "LicenseRef-proprietary" CACHE STRING "SPDX expression of the program's licence")
set(KOMALORE_LICENSE_TEXT "All rights reserved." CACHE STRING
    "The licence's text for the package's copyright file (one line)")
# The Debian revision of the package: 1 for the first package of each program version.
set(KOMALORE_DEBIAN_REVISION 1 CACHE STRING "Debian revision of the package")
set(KOMALORE_DEBIAN_VERSION ${PROJECT_VERSION}-${KOMALORE_DEBIAN_REVISION})
