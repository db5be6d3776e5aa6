(Drilling cycles only in the XY plane)
G21 G90 G18 G94 F300
G0 X0 Y0 Z10
G73 X10 Y10 Z-5 R2 Q1
M30
