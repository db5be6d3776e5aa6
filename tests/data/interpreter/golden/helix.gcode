(Helices and full circles with extra turns)
G21 G90 G17 G94 F500
G0 X10 Y0 Z0
G3 X10 Y0 Z-3 I-10 J0
G3 X10 Y0 Z-9 I-10 J0 P2
G2 X-10 Y0 Z-10 I-10 J0 P3
G2 I10 J0
M30
