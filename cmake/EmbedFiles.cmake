# SPDX-License-Identifier: AGPL-3.0-or-later
# Writes a C++ source that holds files as byte arrays, for the program's resources.
# cmake -DOUTPUT=out.cpp -DFILES=a,b -DNAMES=a,b -P EmbedFiles.cmake
string(REPLACE "," ";" FILES "${FILES}")
string(REPLACE "," ";" NAMES "${NAMES}")
set(body "#include \"platform/user/Resources.h\"\n\nnamespace {\n")
set(table "")
list(LENGTH FILES count)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  list(GET FILES ${index} file)
  list(GET NAMES ${index} name)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const unsigned char file${index}[] = {${bytes}0x00};\n")
  string(APPEND table "    {\"${name}\", file${index}, ${size}},\n")
endforeach()
string(APPEND body "} // namespace\n\n"
  "const platform::EmbeddedResourceFile platform::g_programResourceFiles[] = {\n${table}    {nullptr, nullptr, 0},\n};\n")
file(WRITE ${OUTPUT}.tmp "${body}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUTPUT}.tmp ${OUTPUT})
