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
// Pages that fetch one another, under any spelling of their URLs and across
// servers: each request carries "X-OXA-Include-Chain", the marks of the pages
// fetching it (outermost first, this page's last; a mark is 16 hex digits of
// the SHA-1 of the page file's real path). A page whose own mark is in the
// chain it was asked with, or that was asked by as many pages as includes may
// nest (OXA_MAX_INCLUDE_NESTING), refuses to fetch with 'MInf' and sends
// nothing. A relative or root URL is known by its file before any request:
// the page itself under another spelling ("/./", "//", "%2e") is refused
// with 'MIPV' as above, a page of the chain with 'MInf', so pages of one
// server that fetch one another stop without asking more of its workers.
//
// The request carries the page's own URL as Referer, the User-Agent
// "oxaIncludeHTTP/3.2.1 (OXA 3.2; Linux)", Basic authorization when the user
// name is not empty, and for method "POST" (any case) the pairs of
// postArgumentName and postArgumentValue by occurrence, up to the first
// occurrence missing either. Redirections are followed.
//
// The fetched text is data from elsewhere: engine tags in it are neutralised
// before the page sees it. A failed exchange (no host, no connection, a peer
// that stays silent past the HTTP client's time-outs, a reply past the
// network reply bound, a fetch and its redirections past the network time
// bound) is not reported on the page: the tag gives 0 and whatever the
// client holds, empty when nothing came. The two bounds leave a warning in
// the main log.
#ifndef INCLUDEHTTP_H
#define INCLUDEHTTP_H

#include "OXAModuleSkeleton.h"

OXAAPI_Status ProcessIncludeHTTP(OXAModuleInfo* info_i, OXAString& output_io);

#endif
