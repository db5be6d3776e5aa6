(Cubic splines: sixteen biarcs each, a continued spline, the YZ plane)
G21 G90 G17 G94 F600
G0 X0 Y0 Z0
G5 X10 Y0 I2 J2 P-2 Q2
G5 X20 Y0 P-2 Q-2
G19 G5 Y10 Z5 J2 K3 Q-1 R2
G17
M30
