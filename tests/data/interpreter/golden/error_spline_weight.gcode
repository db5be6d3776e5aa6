(A NURBS point with too small a weight)
G21 G90 G17 G94 F600
G0 X0 Y0
G5.2 X10 Y0 P1
X10 Y10 P0.05
G5.3
M30
