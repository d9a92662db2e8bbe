# Writes the uninstaller's list of what the installer puts into the
# program's folder: a Delete line for each file of the staged folder (but
# the player's DATA folder, which is never installed) and an RMDir line for
# each folder, the deepest first, so that a folder still holding something
# of the player's stays.
#   cmake -DSTAGE=<folder> -DOUT=<file.nsh> -P uninstall-files.cmake
file(GLOB_RECURSE files RELATIVE ${STAGE} ${STAGE}/*)
file(GLOB_RECURSE folders LIST_DIRECTORIES true RELATIVE ${STAGE} ${STAGE}/*)
list(REMOVE_ITEM folders ${files})
list(FILTER files EXCLUDE REGEX "^DATA(/|$)")
list(FILTER folders EXCLUDE REGEX "^DATA(/|$)")
list(SORT files)
list(SORT folders ORDER DESCENDING)
set(text "")
foreach(f ${files})
  string(REPLACE "/" "\\" f "${f}")
  string(APPEND text "  Delete \"$INSTDIR\\${f}\"\n")
endforeach()
foreach(d ${folders})
  string(REPLACE "/" "\\" d "${d}")
  string(APPEND text "  RMDir \"$INSTDIR\\${d}\"\n")
endforeach()
file(WRITE ${OUT} "${text}")
