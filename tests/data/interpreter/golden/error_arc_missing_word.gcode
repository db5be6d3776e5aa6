(Absolute centre mode needs both centre words)
G21 G90 G17 G94 F600
G90.1 G2 X10 Y0 I5
M30
