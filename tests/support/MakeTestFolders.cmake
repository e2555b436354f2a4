# SPDX-License-Identifier: AGPL-3.0-or-later
# Makes the tests' home and an empty temporary folder: cmake -DHOME=... -DTMPDIR=... -P this.
# What an earlier run left in the temporary folder goes, so that each run is judged on its own.
file(REMOVE_RECURSE ${TMPDIR})
file(MAKE_DIRECTORY ${HOME}/.cache ${TMPDIR})
# Open to every user as /tmp is, with the sticky bit, for the tests that run as another user.
execute_process(COMMAND chmod 1777 ${TMPDIR} COMMAND_ERROR_IS_FATAL ANY)
