(a small square with an arc, a dwell and a comment; about two seconds in real time)
G21 G90
G0 X0 Y0 Z0.5
G1 Z0 F600
G1 X1 F600
G1 Y1
G2 X0 Y1 I-0.5 J0
G4 P0.05
(print,square done)
G1 Y0
G0 Z0.5
M30
