# SPDX-License-Identifier: AGPL-3.0-or-later
# pagecast_room(FOLDER MAY_INCLUDE ROOM... [LINKS ROOM...]): which rooms of the platform the
# sources in src/FOLDER may include besides their own folder, and which they call without including
# them (functions declared by a system header that the room defines, such as Ghostscript's gsapi_).
# Declared once, beside the folder's library; the build only checks that the folders exist, and
# scripts/check-rooms.sh reads the declarations and holds every include to them (a room linked is
# not one that may be included).
function(pagecast_room folder)
  cmake_parse_arguments(PARSE_ARGV 1 ROOM "" "" "MAY_INCLUDE;LINKS")
  foreach(room IN ITEMS ${folder} ${ROOM_MAY_INCLUDE} ${ROOM_LINKS})
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/src/${room})
      message(FATAL_ERROR "pagecast_room(${folder}): src/${room} is no folder")
    endif()
  endforeach()
endfunction()
