(M-code scripts and sub files from the profile's Scripts folder)
G21 G90
T2 M6 G0 X10
M100 P1 Q2 R3
o<drill> call [5] [-2]
o<drill> call [15] [-3]
G0 Z[#0]
M57 P0
T3 M6
G0 X0
M30
