# The Debian package: everything the build installs (the programs, their
# desktop entries, icon, AppStream metainfo and manual pages), under /usr.
# Built by scripts/package.sh with `cpack -G DEB`.
set(CPACK_PACKAGE_NAME volmar50)
set(CPACK_PACKAGE_VENDOR "TAVIK OTOMASYON ve YAZILIM A.S.")
set(CPACK_PACKAGE_CONTACT "VOLMAR50 maintainers <maintainers@volmar50.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Service and factory-test console for QTN data terminals")
set(CPACK_PACKAGE_DESCRIPTION
    "Watches a QTN data terminal live over a serial line, sends it single commands, runs its\n\
factory tests (keypad, NVRAM, flash, RS232 loop), programs its firmware and downloads data\n\
files into it. volmar50-demo runs the console on simulated terminals, no hardware needed.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The libraries the programs link against, found by dpkg-shlibdeps; and Qt's
# platform plugins, which Qt loads at run time and only recommends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)

include(CPack)
