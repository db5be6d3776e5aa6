G92 X#<_cam_offset_x> Y#<_cam_offset_y>
