(script lines: a block that draws a star through GCode.Add, a global kept for a later line)
G21 G90 G17 F600
!{
var points = 5;
var radius = 20;
for (var k = 0; k <= points; k++) {
  var angle = k * 4 * Math.Pi() / points;
  GCode.Add('G1 X' + Utils.NumToStr(radius * Math.Cos(angle)) + ' Y' + Utils.NumToStr(radius * Math.Sin(angle)));
}
!}
!GCode.Add('G0 Z' + radius / 4);
G0 X0 Y0
M2
