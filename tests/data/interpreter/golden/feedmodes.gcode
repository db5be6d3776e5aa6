(Inverse time, per minute and per revolution feeds)
G21 G90 G17
G0 X0 Y0
G93 G1 X30 Y40 F2
G94 G1 X0 Y0 F600
M3 S1000
G95 G1 X10 F0.5
M5
G94
M30
