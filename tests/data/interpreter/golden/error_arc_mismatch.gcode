(Start and end radius differ beyond the tolerance)
G21 G90 G17 G94 F600
G0 X0 Y0
G2 X0.5 Y0 I10 J0
M30
