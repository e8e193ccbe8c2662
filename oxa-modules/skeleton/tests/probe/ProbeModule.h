// The skeleton probe's description, shared by its two entries: the plain one
// (oxatest-skeleton-probe) and the fault entry (oxatest-skeleton-probe-faults).
#ifndef PROBEMODULE_H
#define PROBEMODULE_H

#include "OXAModuleSkeleton.h"

extern const OXAModuleDescription kProbeModule;

#endif
