(X and Y reverse at every corner, with backlash compensated by the controller or by the planner)
G21 G90 G17 G64 P0.1
G1 X10 Y5 F1200
G1 X0 Y10
G1 X10 Y15
G1 X0 Y5
G1 X0 Y0
M30
