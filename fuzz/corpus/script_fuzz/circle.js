for (var i = 0; i < 10; ++i) GCode.Add('G1 X' + Math.Cos(Math.D2R(i * 36)) + ' Y' + Math.Sin(Math.D2R(i * 36)));
