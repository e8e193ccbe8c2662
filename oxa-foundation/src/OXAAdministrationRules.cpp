/*
 * Decides whether an administration login passes, whether a client address is the local machine,
 * and whether a request's stated source differs from the host it was sent to. The functions work
 * on their arguments alone and share only constants, so they can be called in any order.
 */
#include "OXAAdministrationRules.h"

namespace {

const char kWhitespace[] = " \t\r\n";

// The "host[:port]" part of "scheme://host[:port][/...][?...][#...]"; false
// when the text has no "://".
bool GetAuthority(const OXAString& url_i, OXAString& authority_o)
{
    OXAUInt32 schemeEnd = 0;
    if (!url_i.Find("://", 0, kOXAToEnd, 0, schemeEnd))
        return false;
    const OXAUInt32 start = schemeEnd + 3;
    OXAUInt32 end = url_i.GetLength();
    static constexpr char kAuthorityEnds[] = {'/', '?', '#'};
    for (const char stop : kAuthorityEnds) {
        OXAUInt32 found = 0;
        if (url_i.Find(stop, start, kOXAToEnd, 0, found) && found < end)
            end = found;
    }
    authority_o = url_i.GetSubstring(start, end - start);
    return true;
}

} // namespace

const OXAString& OXAUnreadablePassword()
{
    // The explicit length counts the leading NUL plus ten letters; read as a C string, the text
    // would end at once.
    static const OXAString unreadable("\0unreadable", 11);
    return unreadable;
}

bool OXAAdministratorLoginPasses(const OXAString& user_i, const OXAString& password_i,
                                 const OXAString& storedUser_i, const OXAString& storedPassword_i)
{
    // Tested first, since the marker given as the password could otherwise match itself below.
    if (storedPassword_i == OXAUnreadablePassword())
        return false;
    return storedPassword_i.IsEmpty() || (user_i == storedUser_i && password_i == storedPassword_i);
}

bool OXAIsLoopbackClient(const OXAString& address_i)
{
    OXAString address = address_i;
    address.Trim(kWhitespace, kOXAToEnd);
    if (address.CompareTo("::1", 0) == kOXAEqual)
        return true;
    if (address.BeginsWith("::ffff:", kOXAIgnoreCase))
        address = address.GetSubstring(7, kOXAToEnd);
    if (!address.BeginsWith("127."))
        return false;
    // Four decimal numbers of at most three digits.
    OXAUInt32 dots = 0;
    OXAUInt32 digits = 0;
    for (OXAUInt32 i = 0; i < address.GetLength(); ++i) {
        const char c = address[i];
        if (c == '.') {
            if (digits == 0)
                return false;
            ++dots;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 3) {
            ++digits;
        } else {
            return false;
        }
    }
    // The last number has no dot after it to check it, so "127.0.0." stops here with digits 0.
    return dots == 3 && digits > 0;
}

bool OXAIsChangeFromAnotherSite(const OXAString& origin_i, const OXAString& referer_i, const OXAString& host_i)
{
    OXAString source = origin_i;
    source.Trim(kWhitespace, kOXAToEnd);
    if (source.IsEmpty()) {
        source = referer_i;
        source.Trim(kWhitespace, kOXAToEnd);
        if (source.IsEmpty())
            return false;
    }
    OXAString host = host_i;
    host.Trim(kWhitespace, kOXAToEnd);
    OXAString authority;
    // A source without "://", such as the Origin "null", counts as another site.
    if (!GetAuthority(source, authority))
        return true;
    // The port takes part: "a.com:81" differs from "a.com".
    return authority.IsEmpty() || authority.CompareTo(host, kOXAIgnoreCase) != kOXAEqual;
}
