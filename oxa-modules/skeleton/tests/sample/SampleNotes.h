// <oxaSampleNotes>: the sample module's table of notes kept through the
// skeleton's record browser, for the administrator only.
#ifndef SAMPLENOTES_H
#define SAMPLENOTES_H

#include "OXAModuleSkeleton.h"

OXAAPI_Status ProcessSampleNotes(OXAModuleInfo* info_i, OXAString& output_io);

#endif
