M5
O<Korvander> if[#<_io_spindle_stop> GT 0]
G04 P#<_io_spindle_stop>
O<Korvander> endif