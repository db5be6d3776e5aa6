(A cubic spline with one first offset word)
G21 G90 G17 G94 F600
G0 X0 Y0
G5 X10 Y0 I2 P1 Q1
M30
