# Installing Quarn as a Linux program, and its Debian package.
#
#   <prefix>/bin/quarn, quarn-cli, quarn-sandbox
#   <prefix>/share/quarn/{common,SiteData,gfx,sfx,modules,help}   the shipped data
#   <prefix>/share/applications/app.quarn.Quarn.desktop
#   <prefix>/share/metainfo/app.quarn.Quarn.metainfo.xml
#   <prefix>/share/icons/hicolor/<size>/apps/app.quarn.Quarn.{png,svg}
#   <prefix>/share/doc/quarn/{copyright,README.md}
#
# An installed program keeps the user's files in the XDG folders (see
# src/core/app/Folders.h). scripts/package builds the .deb with CPack.

include(GNUInstallDirs)

set(QUARN_APP_ID app.quarn.Quarn)
set(QUARN_SHARE ${CMAKE_INSTALL_DATADIR}/quarn)
set(QUARN_PACKAGING ${CMAKE_SOURCE_DIR}/packaging/linux)

# The application icon in the sizes of the hicolor theme, rendered at build
# time from the one source picture.
set(QUARN_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icon_pngs)
foreach(size ${QUARN_ICON_SIZES})
  set(png ${CMAKE_BINARY_DIR}/icons/${size}/${QUARN_APP_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}
    COMMAND quarn-flagrender --size ${size}x${size} ${QUARN_PACKAGING}/quarn.svg ${png}
    DEPENDS quarn-flagrender ${QUARN_PACKAGING}/quarn.svg
    COMMENT "Rendering the ${size} px application icon"
    VERBATIM)
  list(APPEND icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(quarn_icons ALL DEPENDS ${icon_pngs})
install(FILES ${QUARN_PACKAGING}/quarn.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${QUARN_APP_ID}.svg)

install(TARGETS quarn quarn-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET quarn-sandbox)
  install(TARGETS quarn-sandbox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The shipped data: what data/ holds and what the build makes.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/common/ DESTINATION ${QUARN_SHARE}/common)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/modules/ DESTINATION ${QUARN_SHARE}/modules)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/help/ DESTINATION ${QUARN_SHARE}/help
        PATTERN SHA256SUMS EXCLUDE)
install(FILES ${CMAKE_BINARY_DIR}/common/CountryList.xml DESTINATION ${QUARN_SHARE}/common)
install(FILES ${CMAKE_BINARY_DIR}/SiteData/Categories.xml DESTINATION ${QUARN_SHARE}/SiteData)
install(FILES ${CMAKE_BINARY_DIR}/gfx/no_pix.gif DESTINATION ${QUARN_SHARE}/gfx)
install(FILES ${CMAKE_BINARY_DIR}/sfx/Alarm.wav DESTINATION ${QUARN_SHARE}/sfx)

install(FILES ${QUARN_PACKAGING}/${QUARN_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUARN_PACKAGING}/${QUARN_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarn)

# The Debian package ----------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quarn developers")
set(CPACK_PACKAGE_CONTACT "The Quarn developers <info@quarn.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Search and watch eBay listings")
set(CPACK_PACKAGE_DESCRIPTION
    "Quarn searches eBay's sites in tabs (keywords with options, sellers,\n categories and attribute forms), shows the listings in a sortable,\n groupable and filterable list and a picture gallery, and watches them\n in a foldered watch list with an auction-end alarm.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.quarn.app/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the executables link, found by dpkg-shlibdeps; beside them
# what they load at run time: the web engine's helper process, the SVG icon
# engine, the desktop's handler for addresses and files.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin, libqt6svg6, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, qt6-wayland")
include(CPack)
