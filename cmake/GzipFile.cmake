# SPDX-License-Identifier: AGPL-3.0-or-later
# Compresses INPUT into OUTPUT as Debian wants manual pages and changelogs: at the best ratio, and
# without the input's name and time (-n), so that every build makes the same bytes.
# cmake -DINPUT=file -DOUTPUT=file.gz -P GzipFile.cmake
execute_process(COMMAND gzip -9n -c ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "gzip could not compress ${INPUT}")
endif()
