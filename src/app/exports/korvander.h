/* The functions libkorvander exports to code in the host process.
 *
 * Every function first tests the object it serves (the command layer, the
 * motion engine and its command ring, the machine state, the kinematics) and
 * answers 0, false or null while that object does not exist: before start-up
 * has created it and after shutdown has begun. They may be called from any
 * thread, also during start-up and shutdown: shutdown waits until the calls
 * that are inside have returned before it deletes an object, and calls made
 * meanwhile answer as without it.
 *
 * Text is wchar_t, which is 4 bytes (one UTF-32 code unit) on Linux.
 */
#ifndef KORVANDER_H
#define KORVANDER_H

#include <stdbool.h>
#include <stdint.h>
#include <wchar.h>

#if defined(KORV_BUILDING_LIBRARY)
#define KORV_API __attribute__((visibility("default")))
#else
#define KORV_API
#endif

#ifdef __cplusplus
namespace MotionCmd { class Data; }
class MotionInterp;
struct SettingsData;
typedef MotionCmd::Data korv_motion_cmd;
typedef MotionInterp korv_motion_interp;
typedef SettingsData korv_settings;
extern "C" {
#else
/* The settings record; its layout is that of the library's SettingsData. */
typedef struct korv_settings korv_settings;
/* A motion command record (1952 bytes, layout fixed) and an interpolator
 * object; C code handles them through pointers only. */
typedef struct korv_motion_cmd korv_motion_cmd;
typedef struct korv_motion_interp korv_motion_interp;
#endif

/* Capacity of the buffer kinematics_GetName fills, terminating zero included. */
#define KORV_KINEMATICS_NAME_SIZE 260

/* The callback through which an interpolator emits a point: ring slot of the
 * command, the command, nine positions X..W, backlash-only flag; false when
 * the controller did not take the point. */
typedef bool (*korv_interpolator_output_cb)(int ringIndex, korv_motion_cmd* command, double position[9],
                                            bool backlashOnly);

/* The settings record the program runs with; valid while the library is
 * loaded. Any thread reads it as the program's own threads do, without a
 * lock; the program writes it on its message thread. */
KORV_API korv_settings* GetSettings(void);

/* Command layer (while the main window lives) */
/* Called with the id after every command the program dispatched, on the
 * thread that dispatched it (the message thread); null removes it. */
typedef void (*korv_command_hook)(int id);
KORV_API void cmd_RegisterCallback(korv_command_hook hook);
/* Posts a refresh of every command's enabled and ticked state and of the
 * toolbar buttons to the message thread; returns at once. */
KORV_API void cmd_Refresh(void);

/* Machine state */
KORV_API void machine_Update(void); /* the keep-alive poll of the controller */
KORV_API int machine_GetControllerType(void);    /* 258 board, 1 simulator, 0 none */
KORV_API int machine_GetControllerSerial(void);
KORV_API int machine_GetControllerVersion(void); /* firmware version */
KORV_API bool machine_IsControllerBufferAvailable(void); /* free buffer space above 0 */
KORV_API bool machine_IsControllerBufferEmpty(void);

/* Command ring: counts modulo the ring size; read without the ring's lock */
KORV_API int eng_GetBufferSize(void);
KORV_API int eng_GetBufferFull(void);   /* (write - free) mod size */
KORV_API int eng_GetBufferFree(void);   /* (free - write - 1) mod size */
KORV_API int eng_GetBufferUnread(void); /* (write - read) mod size */
KORV_API int eng_GetWriteIdx(void);
KORV_API int eng_GetFreeIdx(void);
KORV_API int eng_GetReadIdx(void);
/* The record at the read index, which then advances; null when nothing is unread. */
KORV_API korv_motion_cmd* eng_Read(void);
/* The record in a slot; null when empty or outside 0 .. size - 1. */
KORV_API korv_motion_cmd* eng_Peek(int index);
/* Ignored outside 0 .. size - 1. */
KORV_API void eng_SetReadIdx(int index);
/* Frees the records before slot idx that were read, never the engine's own. */
KORV_API void eng_Free(int idx);
/* Drops the unread and pending records. */
KORV_API void eng_FreeUnread(void);
/* Writes a copy of a record into the ring as the interpreter's output does
 * (without its sub-record list); false when the record was not stored, and
 * for a record whose type is none of the known kinds (0 to 27). The
 * ring has a single writer: call it only while the engine runs nothing, since
 * a running program writes through its interpreter on the engine thread. */
KORV_API bool eng_Write(const korv_motion_cmd* record);

/* Motion engine */
KORV_API int eng_GetJogDir(double* speed); /* jog direction bits; speed 0 without an engine */
KORV_API int eng_GetCtrl(void);
KORV_API int eng_GetCtrlAbort(void);
KORV_API void eng_SetCtrlAbort(int value);
KORV_API bool eng_SetCtrlPauseBegin(void);
KORV_API bool eng_SetCtrlPauseEnd(void);
KORV_API bool eng_SetCtrlPauseNone(void);
KORV_API bool eng_SetCtrlStopSoftBegin(void);
KORV_API bool eng_SetCtrlStopSoftNone(void);
KORV_API bool eng_SetCtrlStopHardBegin(void);
KORV_API bool eng_SetCtrlStopHard(void);
KORV_API bool eng_SetCtrlStopHardNone(void);
KORV_API bool eng_SetCtrlPause(void);
KORV_API bool eng_SetCtrlStopSoft(void);
/* Installs a kinematic interpolator that eng_NewKinematicInterpolator
 * returned and that was not deleted since; null installs a new built-in one.
 * Any other pointer is refused (false) without being touched. Only while the
 * engine is idle (no program armed or running, no jog) and not from the
 * engine thread itself (an installed interpolator): false, with nothing
 * changed, else. The engine thread is asked to end and waited for, never
 * killed. */
KORV_API bool eng_RegisterInterpolator(korv_motion_interp* interp);
KORV_API korv_interpolator_output_cb eng_GetInterpolatorOutputCB(void);
/* The kinematic interpolator (it plans in axis space and sends motor
 * positions through the current kinematics), for eng_RegisterInterpolator;
 * about 25 MB, allocated once; null when that fails. Deleting it while it is
 * installed puts the built-in interpolator back first, which needs the
 * engine idle as eng_RegisterInterpolator does: while it is not, nothing is
 * deleted and the answer is false. A pointer that
 * eng_NewKinematicInterpolator did not return (or one deleted already) is
 * ignored (false). */
KORV_API korv_motion_interp* eng_NewKinematicInterpolator(void);
KORV_API bool eng_DeleteKinematicInterpolator(korv_motion_interp* interp);
/* Spindle speed in revolutions per minute, by the setting displaySpindleRPM. */
KORV_API double eng_GetSpindleRPM(void);
KORV_API bool eng_SpindleStop(void);
KORV_API bool eng_SpindleReverse(void);

/* Kinematics */
/* Fills buffer (KORV_KINEMATICS_NAME_SIZE wchar_t elements; wchar_t is a
 * 32-bit UTF-32 code unit on Linux) with the name of the kinematics kind,
 * zero-terminated, at most KORV_KINEMATICS_NAME_SIZE - 1 characters; answers
 * KORV_KINEMATICS_NAME_SIZE, or 0 without kinematics or buffer. */
KORV_API int kinematics_GetName(wchar_t* buffer);
KORV_API int kinematics_GetIdx(void);
/* Nine positions in, nine out; false, with nothing written, when one of the
 * nine given is NaN or infinite. */
KORV_API bool kinematics_Forward(const double* motor, double* axis);
KORV_API bool kinematics_Inverse(const double* axis, double* motor);
KORV_API bool kinematics_Limits(intptr_t a, intptr_t b, intptr_t c, intptr_t d);

/* Hosts that run the machine side without the main window (tools, tests):
 * create and delete its long-lived objects in the main window's order.
 * app_CreateHeadless loads the default settings first; false when the
 * objects already exist. */
KORV_API bool app_CreateHeadless(void);
KORV_API void app_DeleteHeadless(void);

#ifdef __cplusplus
}
#endif

#endif
