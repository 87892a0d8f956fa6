# cmake -DFILE=path -P crlf.cmake: rewrites a text file with CRLF line ends.
file(READ ${FILE} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${FILE} "${text}")
