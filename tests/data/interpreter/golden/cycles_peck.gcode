(Peck drilling G83 and chip breaking G73, absolute and incremental)
G21 G90 G17 G94 F200
G0 X0 Y0 Z5
G98 G83 Z-10 R1 Q4
G73 X10 Z-10 R1 Q4 P0.5
G83 X20 Q-3
G83 X30 Q20
G91 G73 X5 Z-3 R-2 Q1 L2
G90 G80
M30
