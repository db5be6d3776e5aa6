(Inch words become millimetres: lengths, feeds and arc centres)
G20 G90 G17 G94 F10
G0 X1 Y2
G1 X2 F20
G2 X3 Y2 I0.5 J0
G21 G0 X10
M30
