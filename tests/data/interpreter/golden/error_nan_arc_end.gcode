(an arc end that is not a number is refused, not taken for a full circle)
G21 G90 G17 G94 F600
G0 X5 Y5
G2 X[sqrt[-1]] Y5 I2.5 J0
G0 X0
M30
