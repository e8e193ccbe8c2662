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

// The bounds that keep the work of one request finite, each a setting with
// its default (docs/settings.md lists them).
struct OXABound
{
    const char* setting;
    OXAUInt32 defaultValue;
};
// Files included into one another (and pages fetched into one another).
constexpr OXABound kOXAIncludeNestingBound = {"OXA_MAX_INCLUDE_NESTING", 16};
// Megabytes: the output the tags of one page produce in all, the output of a
// program a tag runs, one reply of a network peer.
constexpr OXABound kOXAPageOutputBound = {"OXA_MAX_PAGE_OUTPUT_MB", 64};
constexpr OXABound kOXAProgramOutputBound = {"OXA_MAX_PROGRAM_OUTPUT_MB", 64};
constexpr OXABound kOXANetworkReplyBound = {"OXA_MAX_NETWORK_REPLY_MB", 16};
// Seconds: all the network work of one tag (connections, replies, redirections).
constexpr OXABound kOXANetworkTagTimeBound = {"OXA_NETWORK_TAG_TIME_LIMIT", 60};

class OXASettings
{
public:
    OXASettings() = delete;

    static OXAString ReadSetting(const char* variable_i, const char* default_i);

    // A bound: the setting as a positive whole number below 2^32, else (unset,
    // empty, 0, not digits, too large) the default.
    static OXAUInt32 ReadLimit(const char* variable_i, OXAUInt32 default_i);
    // The same reading of a setting's text (null when the variable is unset).
    static OXAUInt32 ParseLimit(const char* text_i, OXAUInt32 default_i);
    // A bound's setting read the same way.
    static OXAUInt32 ReadBound(const OXABound& bound_i) { return ReadLimit(bound_i.setting, bound_i.defaultValue); }
    // A bound in megabytes, in bytes (at most 4095 megabytes).
    static OXAUInt32 ReadByteBound(const OXABound& bound_i);
    // Megabytes of a byte bound in bytes, as ReadByteBound gives them.
    static OXAUInt32 BytesOfMegabytes(OXAUInt32 megabytes_i);
};

#endif
