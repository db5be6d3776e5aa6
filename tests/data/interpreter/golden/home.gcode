(Storing and going to the two home positions)
G21 G90 G94
G0 X10 Y20 Z30
G28.1
G0 X5 Y6 Z0
G30.1
G0 X0 Y0 Z0
G28 Z15
G28
G30 X1
M30
