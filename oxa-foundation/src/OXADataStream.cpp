/*
 * Gives the default answer to a bulk take: false, with no output touched.
 */
#include "OXADataStream.h"

OXADataStream::~OXADataStream() = default;

bool OXADataStream::TakeRemainingBytes(const char*&, OXAUInt32&, const OXAString*&) const
{
    return false;
}
