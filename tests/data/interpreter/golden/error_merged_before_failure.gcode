(the moves merged before a failing line go out before the error)
G21 G90 G94 G64 P0.01 Q0.01 F600
G1 X1
G1 X2
G1 X3
G1 X4
G1 X5 Y[1/0
G1 X6
M30
