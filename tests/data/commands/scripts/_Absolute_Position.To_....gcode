O<Korvander> if[#<_coord_x_en_dlg> GT 0]
  G10 L9 X#<_coord_x_dlg>
O<Korvander> endif
O<Korvander> if[#<_coord_y_en_dlg> GT 0]
  G10 L9 Y#<_coord_y_dlg>
O<Korvander> endif
O<Korvander> if[#<_coord_z_en_dlg> GT 0]
  G10 L9 Z#<_coord_z_dlg>
O<Korvander> endif
O<Korvander> if[#<_coord_a_en_dlg> GT 0]
  G10 L9 A#<_coord_a_dlg>
O<Korvander> endif
O<Korvander> if[#<_coord_b_en_dlg> GT 0]
  G10 L9 B#<_coord_b_dlg>
O<Korvander> endif
O<Korvander> if[#<_coord_c_en_dlg> GT 0]
  G10 L9 C#<_coord_c_dlg>
O<Korvander> endif
O<Korvander> if[#<_coord_u_en_dlg> GT 0]
  G10 L9 U#<_coord_u_dlg>
O<Korvander> endif
O<Korvander> if[#<_coord_v_en_dlg> GT 0]
  G10 L9 V#<_coord_v_dlg>
O<Korvander> endif
O<Korvander> if[#<_coord_w_en_dlg> GT 0]
  G10 L9 W#<_coord_w_dlg>
O<Korvander> endif