(An input wait right after a program stop)
G1 X10 F600
M0
M59 P3
G1 X40
M30
