(Cycles with inch words: positions, levels and pecks become millimetres)
G20 G90 G17 G94 F10
G0 X0 Y0 Z1
G99 G81 X1 Y0.5 Z-0.25 R0.1
G91 G83 X0.5 Z-0.5 R0 Q0.2 L2
G90 G80
M30
