(A byte-order mark before the first line, as Windows editors write it)
G21 G90
G0 X4 Y2
M30
