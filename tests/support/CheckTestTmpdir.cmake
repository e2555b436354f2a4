# SPDX-License-Identifier: AGPL-3.0-or-later
# Fails when the tests left anything in their temporary folder: cmake -DTMPDIR=... -P this. The
# program keeps a private folder per user there (user-UID), with its Temp folder in it
# (user-UID/Pagecast); those may stay, empty.
file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE ${TMPDIR} ${TMPDIR}/*)
list(FILTER left EXCLUDE REGEX "^user-[0-9]+(/Pagecast)?$")
if(left)
  list(JOIN left "\n  " listed)
  message(FATAL_ERROR "the tests left in ${TMPDIR}:\n  ${listed}")
endif()
