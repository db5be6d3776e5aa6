Program.SetParam(100, Math.Sqrt(16));
GCode.Add('G0 X' + Utils.NumToStr(1.5));
