// The advanced module: PHP inside a page.
//
//   <oxaPHP [oxabefore="true"] [oxaafter="true"]> PHP source </oxaPHP>
//   <oxaPHPbeforeon [oxaafter="true"]> PHP source </oxaPHPbeforeon>
//
// The body is written to a temporary file and the PHP interpreter (the
// wrapper at OXA_PHP_INTERPRETER, by default "php/bin/php" in the
// installation folder) runs on it in the page's folder, started with an
// argument vector (no shell) and stopped at OXA_PHP_TIME_LIMIT seconds. Its
// standard output takes the tag's place; its standard error goes to the main
// log. The region preference "PHPINI" names another ini file for PHP.
#ifndef ADVANCEDMODULE_H
#define ADVANCEDMODULE_H

#include "OXAModuleSkeleton.h"

constexpr char kOXATagPHP[] = "oxaPHP";
constexpr char kOXATagPHPBeforeOn[] = "oxaPHPbeforeon";

// The settings, read once as the module loads ('MIni').
constexpr char kPHPInterpreterSetting[] = "OXA_PHP_INTERPRETER";
constexpr char kPHPTimeLimitSetting[] = "OXA_PHP_TIME_LIMIT";
constexpr unsigned kPHPDefaultTimeLimit = 30; // seconds

// Reads the two settings; always true.
bool AdvancedLoadSettings(OXAModuleInfo* info_i);

// oxaPHP and oxaPHPbeforeon.
OXAAPI_Status ProcessPHP(OXAModuleInfo* info_i, OXAString& output_io);

// The PHP block of the preferences page and its store.
OXAAPI_Status GetPHPPreferencesHTMLStream(OXAModuleInfo* info_i, OXAString& output_io);
OXAAPI_Status SetPHPPreferences(OXAModuleInfo* info_i, OXAString& output_io);

#endif
