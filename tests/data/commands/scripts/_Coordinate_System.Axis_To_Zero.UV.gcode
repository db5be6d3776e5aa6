G10 L2 P#<_coord_system_num> U0 V0
