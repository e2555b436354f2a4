# Where an installed Pagecast lives: the program in bin/, its two modules and LibreOffice's file
# guard in lib/pagecast/ (where the program's module loader looks for them, beside ../bin), its
# manual page and its documentation under share/, and the font table given to LibreOffice in
# share/pagecast/.
install(TARGETS pagecast RUNTIME DESTINATION bin)
# Not GNUInstallDirs' multiarch library folder: the loader looks in ../lib/pagecast exactly.
install(TARGETS pagecast_office pagecast_office_files pagecast_window LIBRARY DESTINATION lib/pagecast)
install(FILES src/platform/libreoffice/process/fonts.conf DESTINATION share/pagecast)
install(FILES docs/pagecast.1 DESTINATION share/man/man1)
install(FILES README.md docs/ARCHITECTURE.md DESTINATION share/doc/pagecast)
