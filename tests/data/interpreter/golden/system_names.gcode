(The system names are there in every run, as on the machine)
G21 G90
G0 X3
G0 Y[#<_x>]
G0 Z[#<_y> + #<_x>]
M30
