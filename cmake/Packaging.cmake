# A Debian package of the installed tree: `cpack -G DEB` in the build directory.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dayglass)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Dayglass developers")
set(CPACK_PACKAGE_CONTACT "Dayglass developers <dev@dayglass.invalid>")
# Debian's synopsis starts without an article; the extended lines stay within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "month calendar at a glance, with a ticking clock")
set(CPACK_PACKAGE_DESCRIPTION
    "Dayglass is a small desktop month calendar. Twelve tabs choose a month, a\n"
    "spinner chooses a year between 1800 and 3000, and a status bar shows the\n"
    "month's name and a clock that ticks every second. A page mode shows only\n"
    "the day of the month and the day of the week.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
# Folders are rwxr-xr-x whatever the umask of whoever builds (Debian 13's is 0002 for users).
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps fills Depends with the Qt and C++ runtime packages the binary links; the fonts
# that stand in for the design's (src/widgets/fontsubstitution.cpp) come on top.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without it the window can open only through X; with it, natively on a Wayland desktop.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
# The free fonts that stand in for the design fonts with their proportions.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-freefont-ttf, fonts-liberation")

# Debian policy wants a copyright file and a compressed changelog in every package's doc folder.
set(doc_dir ${PROJECT_BINARY_DIR}/packaging)
file(CONFIGURE OUTPUT ${doc_dir}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Dayglass
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: 1996 Dayglass developers
License: proprietary
 All rights reserved. No licence is granted to copy, change or pass on this
 program or its parts.
")
file(CONFIGURE OUTPUT ${doc_dir}/changelog CONTENT
"dayglass (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- ${CPACK_PACKAGE_CONTACT}  Wed, 04 Sep 1996 12:00:00 +0000
")
# -n keeps the file's name and time out of the archive, so the package builds reproducibly.
execute_process(COMMAND gzip -9 -n -f -k ${doc_dir}/changelog COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})

include(CPack)
