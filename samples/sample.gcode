(Sample program: a square with a rounded corner, spindle and coolant)
G21 G17 G90 G94
G0 Z5
G0 X0 Y0
M3 S12000
M8
G1 Z-1 F300
G1 X40 F800
G1 Y30
G3 X30 Y40 I-10 J0
G1 X0
G1 Y0
G0 Z5
M9
M5
M30
