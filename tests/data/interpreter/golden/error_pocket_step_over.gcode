(No step-over: neither I nor a tool diameter)
G21 G90 G17 G94 F300
G0 X0 Y0 Z10
G13.1 R10 P3 K1 E100
M30
