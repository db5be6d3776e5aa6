(Rapids and feed lines; collinear lines merge into one record)
G21 G90 G17 G94
G0 X10 Y5 Z2
G1 Z-1 F600
G1 X20
G1 X30
G1 Y10
G91 G1 X-5 Y-5
G90 G0 A90
G0 X0 Y0 Z5 A0
M30
