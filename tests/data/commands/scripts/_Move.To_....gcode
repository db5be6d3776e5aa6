M70
G90 G15
O<Korvander> if[#<_coord_x_en_dlg> GT 0]
#<x> = #<_coord_x_dlg>
O<Korvander> else
#<x> = #<_x>
O<Korvander> endif
O<Korvander> if[#<_coord_y_en_dlg> GT 0]
#<y> = #<_coord_y_dlg>
O<Korvander> else
#<y> = #<_y>
O<Korvander> endif
O<Korvander> if[#<_coord_z_en_dlg> GT 0]
#<z> = #<_coord_z_dlg>
O<Korvander> else
#<z> = #<_z>
O<Korvander> endif
O<Korvander> if[#<_coord_a_en_dlg> GT 0]
#<a> = #<_coord_a_dlg>
O<Korvander> else
#<a> = #<_a>
O<Korvander> endif
O<Korvander> if[#<_coord_b_en_dlg> GT 0]
#<b> = #<_coord_b_dlg>
O<Korvander> else
#<b> = #<_b>
O<Korvander> endif
O<Korvander> if[#<_coord_c_en_dlg> GT 0]
#<c> = #<_coord_c_dlg>
O<Korvander> else
#<c> = #<_c>
O<Korvander> endif
O<Korvander> if[#<_coord_u_en_dlg> GT 0]
#<u> = #<_coord_u_dlg>
O<Korvander> else
#<u> = #<_u>
O<Korvander> endif
O<Korvander> if[#<_coord_v_en_dlg> GT 0]
#<v> = #<_coord_v_dlg>
O<Korvander> else
#<v> = #<_v>
O<Korvander> endif
O<Korvander> if[#<_coord_w_en_dlg> GT 0]
#<w> = #<_coord_w_dlg>
O<Korvander> else
#<w> = #<_w>
O<Korvander> endif
G00 X#<x> Y#<y> Z#<z> A#<a> B#<b> C#<c> U#<u> V#<v> W#<w>
M72
