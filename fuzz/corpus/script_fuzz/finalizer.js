var o = {}; Duktape.fin(o, function() { for (;;) {} }); o = null; Duktape.gc();
