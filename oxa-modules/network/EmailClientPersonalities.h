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

extern const char kEmailClientListSeparator[];           // "__,__"
extern const char kEmailClientSkinPlaceholder_Prefix[];  // "&oxaEmailClient"
extern const char kEmailClientSkinPlaceholder_Suffix[];  // ";"

// The action code as pages carry it: base 36, digits "0"-"9" and "A"-"Z".
OXAString EmailClient_ActionCodeText(OXAUInt32 code_i);

// An input element of type "Submit" for the action, attributes in the order
// type, name, value.
OXAString EmailClient_SubmitButton(OXAUInt32 code_i, const OXAString& label_i);

// List rules.
OXAString EmailClient_Personalities_GetPersonalityValue(const OXAString& list_i, OXAUInt32 n_i);
OXAString EmailClient_Personalities_SetPersonalityValue(const OXAString& list_i, const OXAString& value_i,
                                                        OXAUInt32 n_i);
OXAString EmailClient_Personalities_DeletePersonalityValue(const OXAString& list_i, OXAUInt32 n_i);

// Item n of a list field of the current record (empty when the read fails).
OXAString EmailClient_GetRecordListItem(OXAModuleInfo* info_i, OXAUInt32 id_i, const char* field_i, OXAUInt32 n_i);

// A posted number: decimal, cut toward zero; no number (and "new") reads as
// 0, a missing field as "0".
OXAUInt32 EmailClient_GetPostedNumber(OXAModuleInfo* info_i, const char* field_i);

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

// Replaces the placeholders in output_io, page_i standing for "Main"; 0.
OXAAPI_Status EmailClient_RunClient_ReplaceSkinPlaceholders(OXAModuleInfo* info_i, OXAUInt32 id_i,
                                                            const OXAString& page_i, OXAString& output_io);

#endif
