# The Debian package: everything the build installs (the programs, their
# desktop entries, icon, AppStream metainfo and manual pages), under /usr,
# with the copyright file and changelog Debian asks of every package.
# Built by scripts/package.sh with `cpack -G DEB`.
set(CPACK_PACKAGE_NAME volmar50)
set(CPACK_PACKAGE_VENDOR "TAVIK OTOMASYON ve YAZILIM A.S.")
set(CPACK_PACKAGE_CONTACT "VOLMAR50 maintainers <maintainers@volmar50.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Service and factory-test console for QTN data terminals")
# Lines of at most 80 columns: each goes into the control file as it stands.
set(CPACK_PACKAGE_DESCRIPTION
    "Watches a QTN data terminal live over a serial line, sends it single\n\
commands, runs its factory tests (keypad, NVRAM, flash, RS232 loop),\n\
programs its firmware and downloads data files into it. volmar50-demo runs\n\
the console on simulated terminals, no hardware needed; volmar50-cli runs\n\
the tests and the programming from a script.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The libraries the programs link against, found by dpkg-shlibdeps; and Qt's
# platform plugins, which Qt loads at run time and only recommends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
# Under a Turkish locale, Qt's own dialogs and the system's error texts in
# Turkish too.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, libc-l10n")
# The captures' dissector is a Lua plugin of Wireshark's.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wireshark | tshark")

# The release of this version as the AppStream metainfo records it: its date
# dates the changelog entry and the copyright.
file(STRINGS ${PROJECT_SOURCE_DIR}/demo/share/tr.com.tavik.volmar50.metainfo.xml release
     REGEX "<release version=\"${PROJECT_VERSION}\"")
if(NOT release MATCHES "date=\"(([0-9]+)-[0-9]+-[0-9]+)\"")
  message(FATAL_ERROR "The AppStream metainfo lists no release ${PROJECT_VERSION} with its date")
endif()
set(VOLMAR_RELEASE_YEAR ${CMAKE_MATCH_2})
execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_1} 12:00"
                OUTPUT_VARIABLE VOLMAR_RELEASE_TIME OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

configure_file(cmake/debian/copyright.in debian/copyright @ONLY)
configure_file(cmake/debian/changelog.in debian/changelog @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
volmar_install_gzipped(${CMAKE_CURRENT_BINARY_DIR}/debian/changelog ${CMAKE_INSTALL_DOCDIR})

include(CPack)
