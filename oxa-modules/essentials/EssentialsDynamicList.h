// The item list of oxaDynamicList and oxaDynamicPopup: items gathered from
// the tag's sources, duplicates dropped and ordered by the order type.
//
//   none          first added first; an item equal to an earlier one,
//                 letter case ignored, is dropped
//   alphabetical  by the lower-cased item, bytes compared as signed bytes
//                 (0x80 and up before plain ASCII); the first of items equal
//                 but for letter case stays
//   numerical     by value; an item that reads as no number is dropped, and
//                 of numerically equal items ("1", "1.0", "01") the first stays
//
// The stored item is always the item's own text. No locking: each tag call
// builds its own list.
#ifndef ESSENTIALSDYNAMICLIST_H
#define ESSENTIALSDYNAMICLIST_H

#include "OXAModuleSkeleton.h"
#include "OXANumber.h"
#include "OXAObject.h"
#include "OXAString.h"
#include "TOXADictionary.h"

class OXADynamicListItemsList : private OXAObject
{
public:
    enum OrderType : OXAUInt32 {
        kOrderNone = 0,
        kOrderAlphabetical = 1,
        kOrderNumerical = 2,
    };

    explicit OXADynamicListItemsList(OrderType order_i) : myOrder(order_i) {}
    ~OXADynamicListItemsList() override = default;

    void AddItem(const OXAString& item_i);
    // True with item number index_i in list order; false with the text
    // emptied when there is no such item.
    bool GetItem(OXAUInt32 index_i, OXAString& item_o) const;
    OXAUInt32 GetItemCount() const;

private:
    OrderType myOrder;
    OXAUInt32 myCounter = 0;
    TOXADictionary<OXANumber, OXAString> myItemsByNumber;
    TOXADictionary<OXAString, OXAString> myItemsByText;
};

// The pop-up's list is the same list.
typedef OXADynamicListItemsList OXADynamicPopupItemsList;

// One field of a database, for the tags that read it from every record or
// from a random one: the database services initialised with the tag's
// connection data ("odbcDataSource", "odbcUsername", "odbcPassword"), the
// database "databaseName" opened (the host makes it when missing) and its
// field "fieldName" found by its exact name. The destructor closes the
// database and ends the services, whatever happened before.
class EssentialsDatabaseField
{
public:
    explicit EssentialsDatabaseField(OXAModuleInfo* info_i) : myInfo(info_i) {}
    ~EssentialsDatabaseField();
    EssentialsDatabaseField(const EssentialsDatabaseField&) = delete;
    EssentialsDatabaseField& operator=(const EssentialsDatabaseField&) = delete;

    // 0 and IsReady: the field is found. 0 alone: the database could not be
    // opened, which is no failure (nothing to read). Otherwise the status,
    // the error texts recorded: 'MMRP' for a missing name, 'MGen' when the
    // services cannot start, 'MIPV' for no field of that name.
    OXAAPI_Status Open();
    // Open, then, when the field is found, a search for every record: 0 and
    // IsReady: the result is there; 0 alone: nothing to read; otherwise the
    // failing status.
    OXAAPI_Status OpenAndFindAll();
    bool IsReady() const { return myReady; }
    OXAUInt32 GetID() const { return myID; }

    // The field of the current record as text, by its kind: "true" or
    // "false"; integers in decimal; a float with one fraction digit,
    // right-aligned in four characters; a number's decimal text; texts as
    // stored; any other kind empty.
    OXAString GetValueByKind() const;
    // The field of the current record read as text, whatever its kind.
    OXAString GetValueAsText() const;

private:
    OXAModuleInfo* myInfo;
    bool myInitialized = false;
    bool myReady = false;
    OXAUInt32 myID = 0;
    OXAString myFieldName;
    OXAUInt32 myDescriptor = 0;
};

#endif
