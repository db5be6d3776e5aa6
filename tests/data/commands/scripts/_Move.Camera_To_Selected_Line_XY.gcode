M70
G90 G15
O<Korvander> if[#<_selected_gcode> GT 0]
G53 G00 X[#<_selected_gcode_x> - #<_cam_offset_x>] Y[#<_selected_gcode_Y> - #<_cam_offset_y>]
O<Korvander> endif
M72
