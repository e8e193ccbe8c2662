// <oxaIncludeHTTP url="..." [method="POST" postArgumentName="..."
// postArgumentValue="..." ...] [username="..." password="..."]
// [data="content|headers|headersAndContent"]>: another page fetched over
// HTTP/1.0 while the page is processed, put in the tag's place.
//
// URLs: "http://" in any letter case is absolute; one beginning with "/" is
// taken from the root of the virtual host (the request's Host, port
// included); any other (an "https://" one too) is relative to the page's
// folder, whose leading ".." segments climb, never above the root ("." stays
// as it is). A URL naming the page itself (its query cut, letter case
// ignored) is refused with 'MIPV'.
//
// The request carries the page's own URL as Referer, the User-Agent
// "oxaIncludeHTTP/3.2.1 (OXA 3.2; Linux)", Basic authorization when the user
// name is not empty, and for method "POST" (any case) the pairs of
// postArgumentName and postArgumentValue by occurrence, up to the first
// occurrence missing either. Redirections are followed.
//
// The fetched text is data from elsewhere: engine tags in it are neutralised
// before the page sees it. A failed exchange (no host, no connection, a peer
// that stays silent past the HTTP client's time-outs) is not reported: the
// tag gives 0 and whatever the client holds, empty when nothing came.
#ifndef INCLUDEHTTP_H
#define INCLUDEHTTP_H

#include "OXAModuleSkeleton.h"

OXAAPI_Status ProcessIncludeHTTP(OXAModuleInfo* info_i, OXAString& output_io);

#endif
