(Cycles run in units per minute only)
G21 G90 G17 G95 F0.1
G0 X0 Y0 Z10
G83 X10 Y10 Z-5 R2 Q1
M30
