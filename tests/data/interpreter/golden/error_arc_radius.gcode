(Radius too small for the end point)
G21 G90 G17 G94 F600
G0 X0 Y0
G2 X10 Y0 R4
G1 X50
M30
