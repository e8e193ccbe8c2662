#include "OXAInternetObject.h"

namespace {
constexpr OXAUInt32 kLoopbackAddress = 0x7F000001; // 127.0.0.1
}

OXAInternetObject::OXAInternetObject() : myAddress(kLoopbackAddress), myPort(0)
{
}

OXAInternetObject::OXAInternetObject(const OXAIPAddress& address_i, OXAUInt16 port_i)
    : myAddress(address_i), myPort(port_i)
{
}

OXAInternetObject::~OXAInternetObject() = default;
