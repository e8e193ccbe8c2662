// The registration services: what a module tells about itself during 'MIni'
// and the tags and actions it answers.
#include "OXAModuleProxy.h"
#include "OXAServerSupport.h"
#include "OXATag.h"
#include "OXAUtilityFunctions.h"

#include <cstring>

namespace {

OXAModuleProxy& GetProxy(const OXAServerServiceCall& call_i)
{
    return *call_i.GetConnection().moduleProxy;
}

} // namespace

OXAString OXAServerActionNameToRegister(const OXAServerServiceCall& call_i)
{
    OXAString name = call_i.GetText1();
    if (name.IsEmpty()) {
        const OXAModuleProxy& proxy = GetProxy(call_i);
        name = OXAUtilGetModuleActionResponseString(proxy.GetName(), proxy.GetVersionNumber(), OXAString());
    }
    return name;
}

namespace {

// One of the texts a module tells about itself during 'MIni'.
OXAAPI_Status SetIdentityText(const OXAServerServiceCall& call_i, void (OXAModuleProxy::*setter_i)(const OXAString&))
{
    (GetProxy(call_i).*setter_i)(call_i.GetText1());
    return kOXAStatusSuccess;
}

} // namespace

// The capabilities the host serves; a bit it does not know is not kept.
constexpr OXAUInt32 kServedCapabilities =
    kOXACapabilityTagBlock | kOXACapabilityRegionSwitch | kOXACapabilityDirectServices | kOXACapabilityJoinedSteps |
    kOXACapabilityTagNumber | kOXACapabilityTagEntry;

OXAAPI_Status OXAServerRegisterModuleName(OXAServerServiceCall& call_i)
{
    // The value word, when the module sends one, announces its capabilities.
    if (call_i.myValue) {
        // The tag number needs the tag block it travels in.
        OXAUInt32 served = *call_i.myValue & kServedCapabilities;
        if (!(served & kOXACapabilityTagBlock))
            served &= ~kOXACapabilityTagNumber;
        // The tag entry is found by the tag number.
        if (!(served & kOXACapabilityTagNumber))
            served &= ~kOXACapabilityTagEntry;
        GetProxy(call_i).SetCapabilities(served);
        // The direct services' table into the pointer the module passed.
        const _OXAAPI_DirectServices* table = OXAServerGetDirectServices();
        if ((*call_i.myValue & kOXACapabilityDirectServices) && call_i.myData2 && call_i.myData2Size &&
            *call_i.myData2Size == sizeof table) {
            std::memcpy(call_i.myData2, &table, sizeof table);
        }
        // The answer, so that a module knows which bits it may count on.
        *call_i.myValue = served | kOXACapabilitiesAnswered;
    }
    return SetIdentityText(call_i, &OXAModuleProxy::SetName);
}

OXAAPI_Status OXAServerRegisterModuleVersion(OXAServerServiceCall& call_i)
{
    return SetIdentityText(call_i, &OXAModuleProxy::SetVersionNumber);
}

OXAAPI_Status OXAServerRegisterModuleAuthor(OXAServerServiceCall& call_i)
{
    return SetIdentityText(call_i, &OXAModuleProxy::SetAuthor);
}

OXAAPI_Status OXAServerRegisterModuleDeveloperID(OXAServerServiceCall& call_i)
{
    return SetIdentityText(call_i, &OXAModuleProxy::SetDeveloperID);
}

OXAAPI_Status OXAServerRegisterModuleVersionTrackerURL(OXAServerServiceCall& call_i)
{
    return SetIdentityText(call_i, &OXAModuleProxy::SetVersionTrackerURL);
}

OXAAPI_Status OXAServerRegisterForTag(OXAServerServiceCall& call_i)
{
    OXAModuleProxy& proxy = GetProxy(call_i);
    // The module's number for the tag, kept with the registration for its
    // tag block.
    // With the tag entry, the number comes with the entry and its context.
    _OXAAPI_TagRegistration registration{kOXANoTagNumber, nullptr, nullptr};
    const OXAUInt32 capabilities = proxy.GetCapabilities();
    if ((capabilities & kOXACapabilityTagNumber) && call_i.myData2 && call_i.myData2Size) {
        if (*call_i.myData2Size == sizeof registration.number)
            std::memcpy(&registration.number, call_i.myData2, sizeof registration.number);
        else if ((capabilities & kOXACapabilityTagEntry) && *call_i.myData2Size == sizeof registration)
            std::memcpy(&registration, call_i.myData2, sizeof registration);
    }
    proxy.RegisterResponseToTag(OXATag(call_i.GetText1()), *call_i.myValue, registration.number);
    proxy.SetTagEntry(registration.number, registration.entry, registration.context);
    return kOXAStatusSuccess;
}

OXAAPI_Status OXAServerRegisterForAction(OXAServerServiceCall& call_i)
{
    OXAModuleProxy& proxy = GetProxy(call_i);
    const OXAString name = OXAServerActionNameToRegister(call_i);
    const OXAString normalized = proxy.RegisterResponseToAction(name).GetString();
    const OXAAPI_Status status = call_i.ReturnText1(normalized);
    // A module that retries with a larger buffer registers again; until then
    // the name is not its own (where another module holds it, this leaves it).
    if (status == kOXAStatusBufferTooSmall)
        proxy.UnregisterResponseToAction(name);
    return status;
}
