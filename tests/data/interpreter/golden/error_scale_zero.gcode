(A scale factor of zero is refused)
G21 G90 G17
G51 X0 Y0 I1 J0
G1 X10 F100
M30
