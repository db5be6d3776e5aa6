(name,Rounded Square, 1)
(dlg,Size, 2, 30, 0, 1000)
(dlg,Radius, 2, 5, 0, 100)
(dlg,Speed, 1, 1000, 1, 50000)
(dlg,Loop, 0, 3, 1, 100)

;Uniform circular motion

;The acceleration due to change in the direction is:
;a = v^2 / r

;Radius that machine can make without lowering speed is:
;r = v^2 / a

;Note that both speed and acceleration must use same units.
;Normally speeds are set in units/minute and need to be converted to units/second.


F#<_rounded_square-speed>
G00 X[#<_rounded_square-radius>] Y0

o<loop> repeat[#<_rounded_square-loop>]
  G01 X[#<_rounded_square-size>] Y0
  G03 X[#<_rounded_square-size>+#<_rounded_square-radius>] Y[#<_rounded_square-radius>] J[#<_rounded_square-radius>]
  G01 Y[#<_rounded_square-size>]
  G03 X[#<_rounded_square-size>] Y[#<_rounded_square-size>+#<_rounded_square-radius>] I-[#<_rounded_square-radius>]
  G01 X[#<_rounded_square-radius>]
  G03 X0 Y[#<_rounded_square-size>] J-[#<_rounded_square-radius>]
  G01 Y[#<_rounded_square-radius>]
  G03 X[#<_rounded_square-radius>] Y0 I[#<_rounded_square-radius>]
o<loop> endrepeat
M02
