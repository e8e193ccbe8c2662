// The basket's tables in the region's database: the lines of every visitor's
// basket, the claims of baskets being checked out, the orders checkout sites
// placed or gave up, the basket
// configurations, and the price, shipping and tax rules. Each is opened by the skeleton's rule (OXAModuleOpenTable with
// its layout here): a table without the module's fields is built with them
// in the build mode and opened again for use; a new price-rule table starts
// with the six default rules. A table that already has its fields is never
// rebuilt or seeded again, even when it holds no record.
#ifndef SHOPPINGBASKETDATABASES_H
#define SHOPPINGBASKETDATABASES_H

#include "OXAModuleDatabase.h"

// Table names.
extern const char kSBDatabase_Name[];               // "__OXADB__SB_Data__"
extern const char kSBConfigDatabase_Name[];         // "__OXADB__SB_Configs__"
extern const char kSBPriceRuleDatabase_Name[];      // "__OXADB__SB_Price_Rules__"
extern const char kSBShippingRuleDatabase_Name[];   // "__OXADB__SB_Ship_Rules__"
extern const char kSBTaxRuleDatabase_Name[];        // "__OXADB__SB_Tax_Rules__"
extern const char kSBClaimDatabase_Name[];          // "__OXADB__SB_Claims__"
extern const char kSBOrderDatabase_Name[];          // "__OXADB__SB_Orders__"

// The engine's unique-ID field of every table (not counted among the fields).
extern const char kSBDatabaseField_OXAID[];         // "OXAIDFIELD"

// Configuration rows.
extern const char kSBConfigDatabaseField_Handle[];  // "SB Handle"
extern const char kSBConfigDatabaseField_Name[];    // "Name": the option ID
extern const char kSBConfigDatabaseField_Value[];   // "Value"

// Basket lines.
extern const char kSBDatabaseField_Token[];
extern const char kSBDatabaseField_UniqueID[];
extern const char kSBDatabaseField_Quantity[];
extern const char kSBDatabaseField_QuantityMultiplier[];
extern const char kSBDatabaseField_ProductID[];
extern const char kSBDatabaseField_Name[];
extern const char kSBDatabaseField_Description[];
extern const char kSBDatabaseField_Price[];
extern const char kSBDatabaseField_Shipping[];
extern const char* const kSBDatabaseField_Qualifier[5];
extern const char kSBDatabaseField_TaxRule[];
extern const char kSBDatabaseField_ProductDB[];
extern const char kSBDatabaseField_InventoryFieldName[];
extern const char kSBDatabaseField_ProductIDFieldName[];
extern const char kSBDatabaseField_Weight[];
extern const char kSBDatabaseField_PriceRule[];
extern const char kSBDatabaseField_ShippingRule[];

// Checkout claims.
extern const char kSBClaimDatabaseField_Token[];    // "Token", unique
extern const char kSBClaimDatabaseField_Made[];     // "Made": seconds since 1970
extern const char kSBClaimDatabaseField_Holder[];   // "Holder": "host pid start-time"
extern const char kSBClaimDatabaseField_Journal[];  // "Journal": what the holder changes

// Orders of checkout sites.
extern const char kSBOrderDatabaseField_Order[];    // "OrderID", unique
extern const char kSBOrderDatabaseField_State[];    // "State": "placing", "placed", "abandoned"
extern const char kSBOrderDatabaseField_Made[];     // "Made": seconds since 1970

// Rule fields (the list fields hold one value per segment, joined by "|").
extern const char kSBRuleDatabaseField_Name[];          // "Name"
extern const char kSBRuleDatabaseField_SegmentCount[];  // "SegmentCount"
extern const char kSBRuleDatabaseField_Scope[];
extern const char kSBRuleDatabaseField_StartValue[];
extern const char kSBRuleDatabaseField_EndValue[];
extern const char kSBRuleDatabaseField_PriceBreak[];
extern const char kSBRuleDatabaseField_Scale[];
extern const char kSBRuleDatabaseField_Step[];
extern const char kSBRuleDatabaseField_Scheme[];
extern const char kSBRuleDatabaseField_BaseCharge[];
extern const char kSBRuleDatabaseField_BaseChargeScale[];
extern const char kSBRuleDatabaseField_ItemBaseCharge[];
extern const char kSBRuleDatabaseField_ItemBaseChargeScale[];
extern const char kSBRuleDatabaseField_Charge[];
extern const char kSBRuleDatabaseField_Percent[];
extern const char kSBRuleDatabaseField_Location[];
extern const char kSBRuleDatabaseField_NextRule[];
extern const char kSBRuleDatabase_Delimiter[];          // "|"

// The layouts the tables are built with.
extern const OXAModuleTableLayout kSBDataLayout;
extern const OXAModuleTableLayout kSBConfigLayout;
extern const OXAModuleTableLayout kSBPriceRuleLayout;
extern const OXAModuleTableLayout kSBShippingRuleLayout;
extern const OXAModuleTableLayout kSBTaxRuleLayout;
extern const OXAModuleTableLayout kSBClaimLayout;
extern const OXAModuleTableLayout kSBOrderLayout;

#endif
