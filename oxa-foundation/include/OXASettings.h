// OXASettings: settings read from the environment, each with a built-in
// default. A setting is the environment variable's text when the variable is
// set and not empty; otherwise the default. The core's secrets and paths and
// a tag module's own settings (OXA_<NAME>) are all read this way.
//
// Thread safety: the environment is read as it stands; callers that keep a
// setting read it once (a function-local static) and do not change the
// environment while threads run.
#ifndef OXASETTINGS_H
#define OXASETTINGS_H

#include "OXAString.h"

class OXASettings
{
public:
    OXASettings() = delete;

    static OXAString ReadSetting(const char* variable_i, const char* default_i);
};

#endif
