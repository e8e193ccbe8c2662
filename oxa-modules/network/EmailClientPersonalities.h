// Personalities, signatures and skins of the web mail client: the list rules
// for the "__,__"-separated list fields of an account record, the pages and
// steps of the personality, signature and skin actions, the default skin and
// the replacement of the skin placeholders.
//
// Every function works on the accounts database's current record (the
// signed-in user's) during 'MTag'. Page builders give the page text; steps
// give the status of their final record update (0 when nothing was written).
#ifndef EMAILCLIENTPERSONALITIES_H
#define EMAILCLIENTPERSONALITIES_H

#include "OXAModuleSkeleton.h"

#include <vector>

extern const char kEmailClientListSeparator[];           // "__,__"
extern const char kEmailClientSkinPlaceholder_Prefix[];  // "&oxaEmailClient"
extern const char kEmailClientSkinPlaceholder_Suffix[];  // ";"

// The action code as pages carry it: base 36, digits "0"-"9" and "A"-"Z".
OXAString EmailClient_ActionCodeText(OXAUInt32 code_i);

// An input element of type "Submit" for the action, attributes in the order
// type, name, value.
OXAString EmailClient_SubmitButton(OXAUInt32 code_i, const OXAString& label_i);

// List rules. Items are joined by the separator; the empty text is the list
// of no items. Get past the end gives the empty text; Set never adds items
// (an empty list becomes the value); Delete of item 0 of two or more leaves
// an empty item 0, so the other items keep their numbers.
OXAString EmailClient_Personalities_GetPersonalityValue(const OXAString& list_i, OXAUInt32 n_i);
OXAString EmailClient_Personalities_SetPersonalityValue(const OXAString& list_i, const OXAString& value_i,
                                                        OXAUInt32 n_i);
OXAString EmailClient_Personalities_DeletePersonalityValue(const OXAString& list_i, OXAUInt32 n_i);

// The items of a list; the empty text has none.
std::vector<OXAString> EmailClient_SplitList(const OXAString& list_i);

// The value as a list item (Set does this): every separator removed, and
// the last bytes of an end ("__," or "__,_") that a following separator
// would complete.
OXAString EmailClient_ListItemText(const OXAString& value_i);

// Item n of a list field of the current record (empty when the read fails).
OXAString EmailClient_GetRecordListItem(OXAModuleInfo* info_i, OXAUInt32 id_i, const char* field_i, OXAUInt32 n_i);

// A posted number: decimal, cut toward zero; no number (and "new") reads as
// 0, a missing field as "0".
// A number below 0 or beyond 32 bits reads as kEmailClientNoItem, past the
// end of every list.
OXAUInt32 EmailClient_GetPostedNumber(OXAModuleInfo* info_i, const char* field_i);
OXAUInt32 EmailClient_GetPostedNumberText(const OXAString& text_i);
constexpr OXAUInt32 kEmailClientNoItem = 0xFFFFFFFF;

// Personalities.
OXAString EmailClient_RunClient_ListPersonalities(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAAPI_Status EmailClient_RunClient_AddPersonality(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAAPI_Status EmailClient_RunClient_SwitchPersonality(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAString EmailClient_RunClient_ConfirmPersonalityDeletion(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAAPI_Status EmailClient_RunClient_DeletePersonality(OXAModuleInfo* info_i, OXAUInt32 id_i);

// Signatures.
OXAString EmailClient_RunClient_ListSignatures(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAAPI_Status EmailClient_RunClient_AddSignature(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAString EmailClient_RunClient_EditSignature(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAAPI_Status EmailClient_RunClient_SaveSignature(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAString EmailClient_RunClient_ConfirmSignatureDeletion(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAAPI_Status EmailClient_RunClient_DeleteSignature(OXAModuleInfo* info_i, OXAUInt32 id_i);

// Skins.
OXAString EmailClient_RunClient_DisplaySkinOptions(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAAPI_Status EmailClient_RunClient_SaveSkinOptions(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAString EmailClient_RunClient_EditCustomSkin(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAAPI_Status EmailClient_RunClient_SaveCustomSkin(OXAModuleInfo* info_i, OXAUInt32 id_i);

// The default skin (kEmailClientSkin_Default), built once.
const OXAString& EmailClient_DefaultSkin();

// The skin the record selects, to append to the output: with "SkinNumber" 1
// the form lines around "CustomSkin" (made inert as engine tags) and the
// "Main" placeholder after it when it holds none; else the default skin.
OXAString EmailClient_RunClient_GetSkin(OXAModuleInfo* info_i, OXAUInt32 id_i);

// The replacement itself: page_i stands for "Main", name_i (made inert as
// engine tags) for "Name". Placeholder names ignore letter case; other names
// stay; inserted text is never scanned; a prefix without ";" after it ends
// the replacement.
void EmailClient_ReplacePlaceholders(const OXAString& page_i, const OXAString& name_i, OXAString& output_io);

// Replaces the placeholders in output_io, page_i standing for "Main"; 0.
OXAAPI_Status EmailClient_RunClient_ReplaceSkinPlaceholders(OXAModuleInfo* info_i, OXAUInt32 id_i,
                                                            const OXAString& page_i, OXAString& output_io);

#endif
