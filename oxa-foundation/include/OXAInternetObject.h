// OXAInternetObject: the base of the network clients (HTTP, mail, POP3): the
// remote host's address and port.
//
// A new object names 127.0.0.1 and port 0. The object owns its address by
// value; it has no behaviour of its own. One thread at a time.
#ifndef OXAINTERNETOBJECT_H
#define OXAINTERNETOBJECT_H

#include "OXAIPAddress.h"

class OXAInternetObject : public OXAObject
{
public:
    OXAInternetObject();
    OXAInternetObject(const OXAIPAddress& address_i, OXAUInt16 port_i);
    ~OXAInternetObject() override;

protected:
    OXAIPAddress myAddress;
    OXAUInt16 myPort;
};

#endif
