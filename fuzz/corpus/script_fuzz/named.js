Program.SetNamedParam('_x', 1); Program.SetNamedParam('depth', Program.GetNamedParam('_x'));
Program.GetParam.call({parent: Duktape.Pointer({})}, 1);
