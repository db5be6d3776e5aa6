M4
O<Korvander> if[#<_io_spindle_start> GT 0]
G04 P#<_io_spindle_start>
O<Korvander> endif