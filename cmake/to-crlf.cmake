# cmake -DIN=file -DOUT=file -P to-crlf.cmake: a copy with CR LF line ends, for Windows users'
# editors (an LF-only text file opens as one long line in some of them).
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
