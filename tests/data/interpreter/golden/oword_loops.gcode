(Every loop form, with break and continue)
G21 G90
#10=0
o1 do
  #10=[#10+1]
  G0 Z[#10]
o1 while [#10 lt 3]
o2 repeat [4]
  #11=[#11+2]
  G0 X[#11]
o2 endrepeat
#12=0
o3 while [1]
  #12=[#12+1]
  o4 if [#12 eq 2]
    o3 continue
  o4 elseif [#12 gt 4]
    o3 break
  o4 endif
  G0 Y[#12]
o3 endwhile
o5 while [0]
  G0 X999
o5 endwhile
o6 repeat [1]
  G0 Z[SQRT[#10*12]]
o6 endrepeat
(a spiral of 24 points: the radius grows by 0.5 a point, 15 degrees apart)
#20=0
o7 while [#20 lt 24]
  G1 X[[10+#20*0.5]*COS[#20*15]] Y[[10+#20*0.5]*SIN[#20*15]] F1000
  #20=[#20+1]
o7 endwhile
M30
