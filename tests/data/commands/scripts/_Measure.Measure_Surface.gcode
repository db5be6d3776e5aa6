(name,Measure Surface, 1)
(dlg,Size X, 3, 40, 0, 10000)
(dlg,Size Y, 3, 30, 0, 10000)
(dlg,Step, 3, 5, 0, 10000)

O<Korvander> if[#<_measure_surface-step> LE 0]
(msgdlg,Step must be greater than 0)
M2
O<Korvander> endif

O<Korvander> if[[#<_sensor1_pin> GT 0] OR [#<_sensor2_pin> GT 0]]
M70 (store state)
G90
G94
F#<_speed_probe>

#<startx> = #<_x>
#<starty> = #<_y>
#<startz> = #<_z>
#<endx> = [#<startx> + #<_Measure_Surface-Size_X>]
#<endy> = [#<starty> + #<_Measure_Surface-Size_Y>]
#<posx> = #<startx>
#<posy> = #<starty>
#<dir>  = 1

(logopen,MeasureSurface.txt)

G38.2 Z-10000
G92 Z0

o200 while[1]
  o100 while[1]
    
    G38.2 Z-10000
    G91
    G00 Z#<_sensor_distZ>
    G90
    
    (log,X#<_machine_x> Y#<_machine_y> Z#<_probe_work_z>)
    ;(print,LOG X#<_x> Y#<_y> Z#<_probe_work_z>)
    
    o150 if[[#<dir> GT 0] AND [#<posx> GE #<endx>]] 
      o100 break
    o150 endif
    
    o150 if[[#<dir> LT 0] AND [#<posx> LE #<startx>]]
      o100 break
    o150 endif
    
    #<posx> = [#<posx> + #<dir>*#<_measure_surface-step>]
    G00 X#<posx>
    
  o100 endwhile
  
  #<posy> = [#<posy> + #<_measure_surface-step>]
  
  o150 if[#<posy> GT #<endy>]
    o200 break
  o150 endif
  
  G00 Y#<posy>
  #<dir> = [-1*#<dir>]
  
o200 endwhile
(logclose)

G91
G00 Z#<_sensor_distZ>
G90

F#<_speed_feed>
M72 (restore state)
O<Korvander> else
(msgdlg,Sensor is not configured)
O<Korvander> endif
