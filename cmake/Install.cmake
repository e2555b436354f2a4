# SPDX-License-Identifier: AGPL-3.0-or-later
# Where an installed Pagecast lives: the program in bin/, its two modules, LibreOffice's file
# guard and the parser program in lib/pagecast/ (where the program looks for them, beside
# ../bin), its manual page and its documentation under share/, and the font table given to
# LibreOffice in share/pagecast/.
install(TARGETS pagecast RUNTIME DESTINATION bin)
# Not GNUInstallDirs' multiarch library folder: the loader looks in ../lib/pagecast exactly.
install(TARGETS pagecast_office pagecast_office_files pagecast_window LIBRARY DESTINATION lib/pagecast)
install(TARGETS pagecast_parser RUNTIME DESTINATION lib/pagecast)
install(FILES src/platform/libreoffice/process/fonts.conf DESTINATION share/pagecast)

# The manual page compressed, and the licence as a machine-readable copyright file (what Debian
# puts in every package's documentation folder; any other install carries it as well).
set(PAGECAST_DOC_DIR ${PROJECT_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${PAGECAST_DOC_DIR})
add_custom_command(OUTPUT ${PAGECAST_DOC_DIR}/pagecast.1.gz
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/docs/pagecast.1
    -DOUTPUT=${PAGECAST_DOC_DIR}/pagecast.1.gz -P ${PROJECT_SOURCE_DIR}/cmake/GzipFile.cmake
  DEPENDS docs/pagecast.1 cmake/GzipFile.cmake)
add_custom_command(OUTPUT ${PAGECAST_DOC_DIR}/copyright
  COMMAND ${CMAKE_COMMAND} -DHEAD=${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in
    -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE -DOUTPUT=${PAGECAST_DOC_DIR}/copyright
    -P ${PROJECT_SOURCE_DIR}/cmake/debian/MakeCopyright.cmake
  DEPENDS LICENSE cmake/debian/copyright.in cmake/debian/MakeCopyright.cmake)
add_custom_target(pagecast_docs ALL
  DEPENDS ${PAGECAST_DOC_DIR}/pagecast.1.gz ${PAGECAST_DOC_DIR}/copyright)
install(FILES ${PAGECAST_DOC_DIR}/pagecast.1.gz DESTINATION share/man/man1)
install(FILES README.md docs/ARCHITECTURE.md ${PAGECAST_DOC_DIR}/copyright
  DESTINATION share/doc/pagecast)
