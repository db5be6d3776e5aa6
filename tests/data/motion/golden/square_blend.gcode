(The same square with corners blended within 0.1 mm)
G21 G90 G17 G64 P0.1
G1 X10 Y0 F1200
G1 X10 Y10
G1 X0 Y10
G1 X0 Y0
M30
