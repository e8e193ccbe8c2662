// The web mail client: <oxaEmailClient mode="client"> (the default mode).
//
// Each request signs the user in with HTTP Basic authorization against the
// accounts database (REMOTE_USER and the password the front end keeps in
// AUTH_TYPE; the deciphered stored password must equal it byte for byte),
// decodes the pressed button ("1oxaEmailClientAction=" and a base-36 code)
// or, without one, the URL argument "action", carries out the action's step,
// builds its page and wraps it in the user's skin (EmailClientPersonalities.h).
// A refused sign-in writes nothing and answers 401 with a Basic challenge
// whose realm is the page's script name. A step posted from another site
// (Origin, or Referer without one) is not made.
//
// The pages: the main page (mail check and count of "Inbox"), the message
// list of a mailbox (URL argument "mailbox", default "Inbox"), the user
// options of the active personality and their save. Stored texts put into
// the markup are HTML-encoded (& < > " {) and made inert as engine tags; the
// POP password is never written into a page.
//
// All functions run during 'MTag' with the accounts database open under the
// ID given and, after the sign-in, the user's record current. No state.
#ifndef EMAILCLIENTCLIENTPAGES_H
#define EMAILCLIENTCLIENTPAGES_H

#include "OXAModuleSkeleton.h"

// The pressed button's code, else the URL argument "action"; 'Apse' (the
// main page) when neither names one.
OXAUInt32 EmailClient_RunClient_GetAction(OXAModuleInfo* info_i);

// The pages.
OXAString EmailClient_RunClient_DisplayMain(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAString EmailClient_RunClient_ListMessages(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAString EmailClient_RunClient_DisplayUserOptions(OXAModuleInfo* info_i, OXAUInt32 id_i);

// Stores the posted options into the active personality's items: nothing
// when the posted full name is empty; an empty posted POP password keeps the
// stored one; a server field the page does not show (the region sets one
// server for everyone) keeps its item. The record update's status.
OXAAPI_Status EmailClient_RunClient_SaveUserOptions(OXAModuleInfo* info_i, OXAUInt32 id_i);

// Whether the message of a line of the server's unique-ID listing is stored
// already: never (the mailbox's own duplicate rule keeps one copy).
bool EmailClient_Action_FindMessage(const OXAString& uniqueIDLine_i);

#endif
