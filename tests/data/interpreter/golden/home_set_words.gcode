(G28.1 and G30.1 store where the tool is; axis words on their line are the line's own move)
G21 G90 G94 F600
G1 X8 Y2
G28.1 X1
G30.1
G0 X20 Y20
G28
G30
M30
