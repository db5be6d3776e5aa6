(One turn of a helix of radius 10 falling 5 mm at F600)
G21 G90 G17 G61
G0 X10 Y0 Z0
G3 X10 Y0 Z-5 I-10 J0 F600
M30
