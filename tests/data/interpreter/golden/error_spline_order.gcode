(A NURBS block with fewer points than its order)
G21 G90 G17 G94 F600
G0 X0 Y0
G5.2 X10 Y0 P1 L4
X10 Y10 P1
G5.3
M30
