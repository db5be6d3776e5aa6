(G10 L20 in a rotated coordinate system: the point where the tool stands reads as the words)
G21 G90 G94 F600
G10 L2 P1 R90
G54 G0 X0 Y0
G10 L20 P1 X10
G1 X10
G1 X12
G1 Y3
M30
