(A program that stops twice, probes once and waits for an input)
G21 G90 G17
G0 X0 Y0 Z2
G1 X10 F600
M0
G1 Y10
G38.2 Z-5 F100
G1 X20
M59 P2
M1
G1 X0 Y0
G0 Z5
M30
