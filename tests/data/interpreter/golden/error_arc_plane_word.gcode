(A centre word across the plane)
G21 G90 G17 G94 F600
G3 X10 Y0 I5 K1
M30
