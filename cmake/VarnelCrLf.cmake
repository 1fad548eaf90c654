# cmake -DSOURCE=FILE -DTARGET=FILE -P VarnelCrLf.cmake: copies a text file
# with CR LF line ends, whatever ends its lines had.
file(READ "${SOURCE}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${TARGET}" "${text}")
