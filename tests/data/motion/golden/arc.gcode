(A full circle of radius 10 about the origin at F600)
G21 G90 G17 G61
G0 X10 Y0
G3 X10 Y0 I-10 J0 F600
M30
