/* The start of libkorvander: the host executable calls StartLib on the
 * thread that is to run the user interface; it returns when the program
 * ends. Beside the functions of korvander.h. */
#ifndef KORVANDER_START_H
#define KORVANDER_START_H

#include <stdbool.h>

#if defined(KORV_BUILDING_LIBRARY)
#define KORV_START_API __attribute__((visibility("default")))
#else
#define KORV_START_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Runs the program with main's arguments on the calling thread and returns
 * its exit code. showCmd 1000 starts with the main window hidden; any other
 * value shows it. A start while the program already runs (for this user)
 * hands its command line to the running one instead, or, where that cannot
 * be done, says so on standard error and returns 1; without an X display it
 * says so and returns 1. Call once per process. */
KORV_START_API int StartLib(int argc, char** argv, int showCmd);

/* 1 from just before the application is made until StartLib returns. */
KORV_START_API int GetIsRunning(void);
/* The program runs, its main form exists and the main window has finished
 * its construction. */
KORV_START_API bool GetIsReady(void);

#ifdef __cplusplus
}
#endif

#endif
