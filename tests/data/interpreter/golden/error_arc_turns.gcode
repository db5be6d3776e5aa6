(A turn count P below 1 would run the arc the other way)
G21 G90 G17 F600
G0 X10 Y0
G2 X-10 Y0 I-10 J0 P0
M30
