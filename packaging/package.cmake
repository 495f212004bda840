# The Debian package (`make package`, or `cpack` in the build folder): what the install
# rules put under the prefix, installed to /usr, with the dependencies read off the
# binaries by dpkg-shlibdeps.

# Debian's own documents for the package: its copyright and its changelog, compressed
# without a time stamp so that the same sources give the same package.
set(package_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
add_custom_command(
  OUTPUT ${packaging_out}/changelog.gz
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${packaging_out}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${packaging_out}/changelog.gz)
install(FILES ${packaging_out}/changelog.gz packaging/copyright DESTINATION ${package_doc_dir})

# Manual pages for the three programs, compressed the same way.
set(man_pages engbldr.1 engbldr-demo-engine.1 engbldr-desktop.1)
set(man_outputs)
foreach(page IN LISTS man_pages)
  add_custom_command(
    OUTPUT ${packaging_out}/${page}.gz
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/${page} > ${packaging_out}/${page}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${page}
    VERBATIM)
  list(APPEND man_outputs ${packaging_out}/${page}.gz)
endforeach()
add_custom_target(package_man_pages ALL DEPENDS ${man_outputs})
install(FILES ${man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarnil")
set(CPACK_PACKAGE_CONTACT "Tarnil Engine Builder maintainers <engbldr@tarnil.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "editor for how search engines and directories accept sites")
# The summary above is the description's first line; this text follows it line by line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tarnil Engine Builder describes how a search engine or web directory
accepts new web sites: its add page, the address and method of its
submission form, the engine's own names for the standard submission
fields, extra fields with fixed values, and the engine's own text for
each site category. Each engine is saved as an INI file; the editor lists,
loads and deletes saved engines, and tests an engine live by submitting
one of your site profiles to it and showing the engine's reply.
.
The command-line program engbldr-cli lists, shows, tests and checks
engines and reads add pages without a display, for scripts and
scheduled checks.
.
A small demo engine (engbldr-demo-engine) and a sample workspace are
included to try it out.")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ENGBLDR_HOME_PAGE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opened with the first request rather than linked, so the library scan does not see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The desktop entry's Exec line is written while installing, from the install prefix:
# installing to /usr through DESTDIR makes that the prefix the package is installed to.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
