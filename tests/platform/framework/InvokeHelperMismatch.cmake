# SPDX-License-Identifier: AGPL-3.0-or-later
# Compiles one case of InvokeHelperMismatch.cpp that must not compile, and checks that the
# compiler refused it for its mismatch, not for another mistake (a typo would fail it too):
# cmake -DBUILD=<build folder> -DCASE=<1..4> -P this.
set(expected_1 "static assertion failed: the number of argument type bytes differs")
set(expected_2 [[ParamInfo<int>("\010")]] [[throw "an argument does not fit its type byte"]])
set(expected_3 [[ParamInfo<VARIANT*&>("\003")]] [[throw "an argument does not fit its type byte"]])
set(expected_4 [[ParamInfo<const VARIANT*&>("L")]]
  [[throw "an argument does not fit its type byte"]])

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target invoke_helper_mismatch_${CASE}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "case ${CASE} compiled")
endif()
foreach(text IN LISTS expected_${CASE})
  string(FIND "${output}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "case ${CASE} was refused, but not with \"${text}\":\n${output}")
  endif()
endforeach()
message(STATUS "case ${CASE} refused as expected")
