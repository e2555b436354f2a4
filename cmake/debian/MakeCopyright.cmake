# SPDX-License-Identifier: AGPL-3.0-or-later
# Writes the package's copyright file: the paragraphs of HEAD, then the text of LICENSE as the
# licence's text in the machine-readable format, each line indented by a space and an empty line
# written " .". So the file always carries the repository's own licence, word for word.
# cmake -DHEAD=copyright.in -DLICENSE=LICENSE -DOUTPUT=copyright -P MakeCopyright.cmake
file(READ ${HEAD} head)
file(READ ${LICENSE} text)
string(REGEX REPLACE "\n+$" "" text "${text}")
string(REPLACE "\n" "\n " text " ${text}")
# Again while any is left: one REPLACE misses an empty line right after the one it replaced.
while(text MATCHES "\n \n")
  string(REPLACE "\n \n" "\n .\n" text "${text}")
endwhile()
file(WRITE ${OUTPUT} "${head}${text}\n")
