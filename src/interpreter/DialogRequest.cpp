/*
 * Deletes dialog requests, which must therefore have been created with new.
 */
#include "interpreter/DialogRequest.h"

void FreeControlRecord(GCodeDialogRequest* request)
{
    delete request;
}
