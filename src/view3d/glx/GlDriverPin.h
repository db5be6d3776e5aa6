#pragma once
// Under AddressSanitizer the GL driver libraries stay loaded until the
// process ends. Mesa unloads its driver with the last context; LeakSanitizer
// could then neither scan the driver's globals (so what they still point to
// would look leaked) nor name the driver's code in a report. In other
// builds it does nothing.
void KeepGlDriverLoadedForLeakChecks();
