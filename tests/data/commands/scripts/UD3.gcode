(name,Pocket 1, 1)
(dlg,Position X, 3, 0, -10000, 10000)
(dlg,Position Y, 3, 0, -10000, 10000)
(dlg,Position Z, 3, 0, -10000, 10000)
(dlg,Radius, 3, 22, 0, 1000)
(dlg,Tool Diameter, 3, 6, 0, 1000)
(dlg,Depth, 3, 7, 0, 1000)
(dlg,Pass Depth, 3, 1, 0.001, 1000)
(dlg,Plunge Speed, 2, 100, 0.01, 10000)
(dlg,Finish Passes, 0, 2, 0, 1000)

#<_pocket_1-stepover> = [0.40 * #<_pocket_1-tool_diameter>]
G00 X#<_pocket_1-position_x> Y#<_pocket_1-position_y>
G00 Z#<_pocket_1-position_z>
G12.1 R#<_pocket_1-radius> D#<_pocket_1-tool_diameter> P#<_pocket_1-depth> I#<_pocket_1-stepover> K#<_pocket_1-pass_depth> E#<_pocket_1-plunge_speed> H#<_pocket_1-finish_passes>
M02
