// The essentials module's page tools: oxaPGP and oxaCloak
// (EssentialsPGP.cpp), oxaGuestbook (EssentialsGuestbook.cpp), oxaLink,
// oxaButton, oxaRollOver and oxaRandomNumber (EssentialsLinks.cpp),
// oxaInfoDumper and the "logEntry" action (EssentialsInfo.cpp).
//
// The handlers follow EssentialsModule.h: the call's record and the output
// (written after them, whatever the status), 0 or a status with words
// recorded by OXAGlueSetErrorInformation. Only the guest book keeps anything
// between calls (its lock file beside the book).
#ifndef ESSENTIALSPAGETOOLS_H
#define ESSENTIALSPAGETOOLS_H

#include "OXAModuleSkeleton.h"
#include "OXAString.h"

// ---------------------------------------------------------------------------
// Files of the region

// What became of a region file's reading.
enum EssentialsRegionFileResult {
    kEssentialsRegionFileRead,
    kEssentialsRegionFileOutside,    // the host's region check refused the path
    kEssentialsRegionFileNotAFile,   // nothing there, or a folder
    kEssentialsRegionFileUnreadable, // it did not open or read whole
};

// Confines path_i to the region (relative paths to the page's folder) and
// reads the whole file into contents_o; path_o becomes its file-system path
// when it lies in the region. A refused path is never touched.
EssentialsRegionFileResult EssentialsReadRegionFile(OXAModuleInfo* info_i, const OXAString& path_i,
                                                    OXAString& path_o, OXAString& contents_o);

// ---------------------------------------------------------------------------
// PGP and cloaking

// oxaPGP: the trimmed body enciphered ("encryptWithPhrase") into an armoured
// OpenPGP message, or such a message deciphered ("decryptWithPhrase"), with
// the pass phrase of "passPhrase" or of the region file "fileLocation".
// With suppressErrorMessages="yes" a failure gives 0 and an empty output.
OXAAPI_Status ProcessPGP(OXAModuleInfo* info_i, OXAString& output_io);

// The text that becomes the pass phrase of a phrase file: its lines joined
// without their ends, trailing blanks, tabs, CRs and LFs cut.
OXAString PGPPhraseFromFileText(const OXAString& text_i);

// oxaCloak: the body for a client that an "allowedIP" rule or the region's
// client list admits, nothing for anyone else. 'MNAu' when the client list
// was needed and is unusable.
OXAAPI_Status ProcessCloak(OXAModuleInfo* info_i, OXAString& output_io);

// One rule: an address or host name (letter case ignored), or "."-separated
// parts in which "*" matches any part, compared by position with the
// address's and the host's parts (a shorter rule matches a longer name).
bool CheckAllowedIPs_RunCheck(const OXAString& rule_i, const OXAString& host_i, const OXAString& address_i);

// Whether the client list text names the host or the address: an occurrence
// (letter case ignored) counts only when the bytes beside it are not
// letters, digits, "." or "-", so 10.0.0.12 does not name 10.0.0.1. Empty
// names never match.
bool ClientListNames(const OXAString& list_i, const OXAString& host_i, const OXAString& address_i);

// ---------------------------------------------------------------------------
// Guest book

// oxaGuestbook: inserts the body (made inert) after the first insertion
// marker of the region's guest book file, under a lock that holds across
// the server's processes; the file is replaced whole, never half written.
// An entry longer than OXA_GUESTBOOK_MAX_ENTRY bytes, or one that would
// make the book longer than OXA_GUESTBOOK_MAX_SIZE bytes, is refused with
// its error texts and the book stays as it was.
OXAAPI_Status ProcessGuestbook(OXAModuleInfo* info_i, OXAString& output_io);

// The bounds' settings and defaults (64 KB an entry, 16 MB a book).
constexpr char kGuestbookMaxEntrySetting[] = "OXA_GUESTBOOK_MAX_ENTRY";
constexpr char kGuestbookMaxSizeSetting[] = "OXA_GUESTBOOK_MAX_SIZE";
constexpr OXAUInt32 kGuestbookDefaultMaxEntry = 64 * 1024;
constexpr OXAUInt32 kGuestbookDefaultMaxSize = 16 * 1024 * 1024;

// The marker the body goes after.
constexpr char kGuestbookInsertionMarker[] = "<!-- Guestbook Insertion Marker -->";

// ---------------------------------------------------------------------------
// Links, buttons, rollovers and random numbers

OXAAPI_Status ProcessLink(OXAModuleInfo* info_i, OXAString& output_io);
OXAAPI_Status ProcessButton(OXAModuleInfo* info_i, OXAString& output_io);
// oxaRollOver: mode "head" (the script, once per page) or "image" (one
// rollover image); another mode writes nothing.
OXAAPI_Status ProcessRollover(OXAModuleInfo* info_i, OXAString& output_io);
OXAAPI_Status Rollover_HeadMode(OXAModuleInfo* info_i, OXAString& output_io);
OXAAPI_Status Rollover_ImageMode(OXAModuleInfo* info_i, OXAString& output_io);

// oxaRandomNumber: a number from the operating system's generator between
// "lowerBound" (default 0) and "upperBound" (default 2147483647), both
// included; the bounds are unsigned 32-bit numbers and swapped when the
// lower is the greater. 'MIPV' for a lower bound above 2147483647 without
// an upper bound.
OXAAPI_Status ProcessRandomNumber(OXAModuleInfo* info_i, OXAString& output_io);

// The number the tag writes for the bounds and the random value r_i.
OXAUInt64 RandomNumberInBounds(OXAUInt32 lower_i, OXAUInt32 upper_i, OXAUInt64 r_i);

// ---------------------------------------------------------------------------
// Information dump and log entries

// oxaInfoDumper: a table of what the tag sees, every value HTML-encoded,
// secrets masked, inside the engine's do-not-process tag.
OXAAPI_Status ProcessInfoDumper(OXAModuleInfo* info_i, OXAString& output_io);

// One row of the table: the colour by the counter's evenness, which then
// goes up by one.
OXAString BuildInfoDumperTableRow(unsigned int& rowCounter_io, const OXAString& label_i, const OXAString& value_i);

// The "logEntry" action: "(From: <client address>) <entry>" as a note,
// warning, error or failure of the main log by "type"; writes no response.
OXAAPI_Status ProcessLogEntryAction(OXAModuleInfo* info_i, OXAString& output_io);

#endif
