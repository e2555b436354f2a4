# SPDX-License-Identifier: AGPL-3.0-or-later
# `cpack -G DEB` in the build folder makes pagecast_<version>-<revision>_amd64.deb, installed
# under /usr, with what Debian's policy asks of a package: the copyright file (cmake/Install.cmake),
# the manual page compressed, and the package's changelog.
set(CPACK_PACKAGE_NAME pagecast)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The revision of the packaging, as the latest entry of cmake/debian/changelog names it.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_CONTACT "Pagecast developers <pagecast@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "turns office documents and PDFs into a PDF and one JPEG picture per page")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Given one document and one output folder, Pagecast writes a PDF of the"
  "document and one JPEG per page, at a chosen resolution. PDFs are rendered"
  "by the Ghostscript library; Word, Excel and PowerPoint documents are first"
  "exported to PDF by LibreOffice. It runs from the command line, for other"
  "programs to drive, or shows a small dialog.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# What the program and its window module are linked against (as dpkg-shlibdeps reports them),
# and the fonts that documents and the dialog are drawn with. The office module's UNO libraries
# come with LibreOffice, which is only recommended: without it PDFs still convert; the libraries
# it reads documents' packages with do not, and are named here.
set(PAGECAST_LIBRARY_PACKAGES
  "libc6 (>= 2.34)"
  "libgcc-s1 (>= 3.0)"
  "libgs10 (>= 10.0)"
  "libqpdf29 (>= 11.3)"
  "libstdc++6 (>= 11)"
  "libwxbase3.2-1 (>= 3.2.2+dfsg)"
  "libwxgtk3.2-1 (>= 3.2.1+dfsg-2)"
  "libxml2 (>= 2.9.14)"
  "libzip4 (>= 1.7.3)")
set(PAGECAST_FONT_PACKAGES
  fonts-crosextra-carlito
  fonts-crosextra-caladea
  fonts-liberation2
  fonts-noto-cjk
  fonts-arphic-ukai)
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS
  "${PAGECAST_LIBRARY_PACKAGES};${PAGECAST_FONT_PACKAGES}")
# The toolkit's own texts (OK, Cancel, Open) in the user's language.
string(JOIN ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "wx3.2-i18n"
  "libreoffice-writer-nogui | libreoffice-writer"
  "libreoffice-calc-nogui | libreoffice-calc"
  "libreoffice-impress-nogui | libreoffice-impress"
  # lends LibreOffice its user's passwd entry, which confined it may not read: office documents
  # need it, for every account
  "libnss-wrapper")

configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/prerm.in ${PROJECT_BINARY_DIR}/debian/prerm
  @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

# The changelog and lintian's overrides go into the package alone: an install from source has no
# Debian revision, and nothing for lintian to check.
add_custom_command(OUTPUT ${PAGECAST_DOC_DIR}/changelog.Debian.gz
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_LIST_DIR}/debian/changelog
    -DOUTPUT=${PAGECAST_DOC_DIR}/changelog.Debian.gz -P ${CMAKE_CURRENT_LIST_DIR}/GzipFile.cmake
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog ${CMAKE_CURRENT_LIST_DIR}/GzipFile.cmake)
add_custom_target(pagecast_debian_changelog ALL DEPENDS ${PAGECAST_DOC_DIR}/changelog.Debian.gz)
install(FILES ${PAGECAST_DOC_DIR}/changelog.Debian.gz DESTINATION share/doc/pagecast
  COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides DESTINATION share/lintian/overrides
  RENAME pagecast COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_INSTALL_CMAKE_PROJECTS
  ${PROJECT_BINARY_DIR} ${PROJECT_NAME} ALL /
  ${PROJECT_BINARY_DIR} ${PROJECT_NAME} debian /)

include(CPack)
