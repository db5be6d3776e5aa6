(Drilling cycles only in the XY plane)
G21 G90 G19 G94 F300
G0 X0 Y0 Z10
G81 X10 Y10 Z-5 R2
M30
