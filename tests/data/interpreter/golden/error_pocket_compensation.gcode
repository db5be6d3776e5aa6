(No spiral pocket under cutter compensation)
G21 G90 G17 G94 F300
G0 X0 Y0 Z10
G41.1 D2
G12.1 R10 D4 P3 K1 I2 E100
M30
