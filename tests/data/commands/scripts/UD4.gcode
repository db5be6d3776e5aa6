(name,Pocket 2, 1)
(dlg,Position X, 3, 0, -10000, 10000)
(dlg,Position Y, 3, 0, -10000, 10000)
(dlg,Position Z, 3, 0, -10000, 10000)
(dlg,Radius, 3, 10, 0, 1000)
(dlg,Tool Diameter, 3, 6, 0, 1000)
(dlg,Depth, 3, 12, 0, 1000)
(dlg,Pass Depth, 3, 1, 0.001, 1000)
(dlg,Plunge Speed, 2, 100, 0.01, 10000)
(dlg,Finish Passes, 0, 2, 0, 1000)

#<_pocket_2-stepover> = [0.40 * #<_pocket_2-tool_diameter>]
G00 X#<_pocket_2-position_x> Y#<_pocket_2-position_y>
G00 Z#<_pocket_2-position_z>
G12.1 R#<_pocket_2-radius> D#<_pocket_2-tool_diameter> P#<_pocket_2-depth> I#<_pocket_2-stepover> K#<_pocket_2-pass_depth> E#<_pocket_2-plunge_speed> H#<_pocket_2-finish_passes>
M02
