(M2 ends the program: the pending line goes out before the End record)
G21 G90 G94 F600
G1 X10
G1 X20 Y5
M2
G1 X99
