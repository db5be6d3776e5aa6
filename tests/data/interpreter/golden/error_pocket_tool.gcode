(A tool wider than 1.5 times the pocket radius)
G21 G90 G17 G94 F300
G0 X0 Y0 Z10
G12.1 R10 D16 P3 K1 I2 E100
M30
