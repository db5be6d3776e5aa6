try { Math.Div(1, 0); } catch (e) { Print(e); }
Math.Rem(-2147483648, -1);
Utils.StrToInt('12.6');
