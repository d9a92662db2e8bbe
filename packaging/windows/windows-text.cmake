# Writes a UTF-8 text file as Windows editors read it: with a byte-order
# mark, which tells Notepad (and editors that would guess Shift_JIS) that
# the text is UTF-8, and with CR LF line ends. A text that has either
# already is not given it twice.
#   cmake -DIN=<text> -DOUT=<text for Windows> -P windows-text.cmake
file(READ "${IN}" text)
string(ASCII 239 187 191 bom)
string(LENGTH "${bom}" bom_length)
string(SUBSTRING "${text}" 0 ${bom_length} start)
if(start STREQUAL bom)
  string(SUBSTRING "${text}" ${bom_length} -1 text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${bom}${text}")
