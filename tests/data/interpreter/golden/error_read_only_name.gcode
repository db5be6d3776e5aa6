(a write to a system name that can only be read is refused)
G21 G90 G94 F600
G1 X1
#<_x>=10
G1 X2
M30
