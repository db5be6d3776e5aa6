(a dwell of less than no time is refused)
G21 G90 G94 F600
G1 X1
G4 P0
G4 P-1
G1 X2
M30
