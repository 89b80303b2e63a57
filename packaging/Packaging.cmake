# What a Linux machine needs besides the two programs (desktop entry, icons, manual pages,
# the nightly update's systemd units, the package's documents), and the Debian package built
# by "cmake --build build --target package". Included from the top-level CMakeLists.txt.
set(HV_PKG_SRC ${CMAKE_SOURCE_DIR}/packaging)
set(HV_PKG_OUT ${CMAKE_BINARY_DIR}/packaging)
set(HV_SYSTEMD_UNITDIR lib/systemd/system CACHE STRING "Folder of systemd units, below the install prefix")

# Icons, drawn by the code that draws the window's icon.
add_executable(hv-render-icons ${HV_PKG_SRC}/RenderIcons.cpp)
target_link_libraries(hv-render-icons PRIVATE hvgui)
set(HV_ICON_FILES)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND HV_ICON_FILES ${HV_PKG_OUT}/icons/hicolor/${size}x${size}/apps/halvera-webupdate.png)
endforeach()
add_custom_command(OUTPUT ${HV_ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:hv-render-icons> ${HV_PKG_OUT}/icons
  DEPENDS hv-render-icons
  COMMENT "Drawing the program's icons")

# Manual pages, compressed as Debian keeps them. hvupdate's page takes its verbs, options
# and exit codes from the tables its --help prints.
add_executable(hv-make-manpage ${HV_PKG_SRC}/MakeManPage.cpp)
target_link_libraries(hv-make-manpage PRIVATE hvcli)
add_custom_command(OUTPUT ${HV_PKG_OUT}/hvupdate.1 ${HV_PKG_OUT}/hvupdate.1.gz
  COMMAND $<TARGET_FILE:hv-make-manpage> ${HV_PKG_SRC}/hvupdate.1.in ${HV_PKG_OUT}/hvupdate.1
  COMMAND gzip -9nf -k ${HV_PKG_OUT}/hvupdate.1
  DEPENDS hv-make-manpage ${HV_PKG_SRC}/hvupdate.1.in
  COMMENT "Writing the manual page of hvupdate")
configure_file(${HV_PKG_SRC}/halvera-webupdate.1.in ${HV_PKG_OUT}/halvera-webupdate.1 @ONLY)
configure_file(${HV_PKG_SRC}/changelog.in ${HV_PKG_OUT}/changelog @ONLY)
add_custom_command(OUTPUT ${HV_PKG_OUT}/halvera-webupdate.1.gz ${HV_PKG_OUT}/changelog.gz
  COMMAND gzip -9nf -k ${HV_PKG_OUT}/halvera-webupdate.1 ${HV_PKG_OUT}/changelog
  DEPENDS ${HV_PKG_OUT}/halvera-webupdate.1 ${HV_PKG_OUT}/changelog)
add_custom_target(hv-package-files ALL DEPENDS ${HV_ICON_FILES} ${HV_PKG_OUT}/hvupdate.1.gz
  ${HV_PKG_OUT}/halvera-webupdate.1.gz ${HV_PKG_OUT}/changelog.gz)

install(FILES ${HV_PKG_SRC}/halvera-webupdate.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${HV_PKG_OUT}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${HV_PKG_OUT}/hvupdate.1.gz ${HV_PKG_OUT}/halvera-webupdate.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${HV_PKG_SRC}/copyright ${HV_PKG_OUT}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The service names hvupdate by its installed path, known only when installing (the package
# installs below /usr, "cmake --install" below its prefix).
install(CODE "
  file(READ \"${HV_PKG_SRC}/halvera-webupdate-nightly.service.in\" unit)
  string(REPLACE \"@HV_UNIT_BINDIR@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\" unit \"\${unit}\")
  file(WRITE \"${HV_PKG_OUT}/units/halvera-webupdate-nightly.service\" \"\${unit}\")
")
install(FILES ${HV_PKG_OUT}/units/halvera-webupdate-nightly.service ${HV_PKG_SRC}/halvera-webupdate-nightly.timer
        DESTINATION ${HV_SYSTEMD_UNITDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvera-webupdate)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Dravon Software")
set(CPACK_PACKAGE_CONTACT "Halvera Web Update developers <webupdate@halvera.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "updater of the Halvera practice-management system")
set(CPACK_PACKAGE_DESCRIPTION
    "Halvera Web Update keeps one installation of the Halvera practice-management
system up to date: it downloads the update packages the maker's update server
offers, applies their SQL scripts to the practice's Firebird database, installs
their files and records what was installed. It also backs up, restores, shuts
down and brings online the database.
.
The package holds the window program halvera-webupdate, the command line
hvupdate and a systemd timer for a nightly unattended update (not enabled).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries the binaries link are found by dpkg-shlibdeps; the Firebird client library is
# opened at run time, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "firebird3.0-server, firebird3.0-utils")
set(CPACK_STRIP_FILES ON)
# Installs with DESTDIR, so the install step above sees the package's own prefix (/usr).
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
