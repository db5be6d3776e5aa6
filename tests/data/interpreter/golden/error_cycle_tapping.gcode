(Tapping cycles are not available)
G21 G90 G17 G94 F300
G0 X0 Y0 Z10
G84
M30
