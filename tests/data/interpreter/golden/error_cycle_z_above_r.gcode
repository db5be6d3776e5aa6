(The hole bottom above R is refused)
G21 G90 G17 G94 F300
G0 X0 Y0 Z10
G81 X10 Y10 Z3 R2
M30
