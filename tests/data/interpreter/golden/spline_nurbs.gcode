(A NURBS block: the start and two points of order 3 give twelve biarcs)
G21 G90 G17 G94 F600
G0 X0 Y0 Z0
G5.2 X10 Y0 P1
X10 Y10 P2
G5.3
G5.1 X0 Y0 I0 J-10
M30
