// The question databank's administration, composite quizzes and their
// questions: the pages of mode "admin" that the frame (QuizAdmin.cpp) calls
// for their action codes, and what they share.
//
// Every record read or written is the tag owner's; a walk over search
// results keeps only the records whose owner, category, quiz name and
// question identifier are exactly the ones asked for (the engine's text
// equality ignores letter case and reads "*" as a wildcard). Everything
// runs during one tag call; nothing is kept between calls.
#ifndef QUIZBANK_H
#define QUIZBANK_H

#include "Quiz.h"

#include <map>
#include <vector>
#include <string>

extern const char kQuizQuestionField_Category[];
extern const char kQuizQuestionField_Question[];
extern const char kQuizQuestionField_AnswerList[];
extern const char kQuizQuestionField_Difficulty[];
extern const char kQuizQuestionField_ImageLocation[];
// Joins the answer choices of a stored answer list.
extern const char kQuizAnswerListDelimiter[];

// The owner's categories keyed by the lower-cased name, the first name
// found for a key staying; empty when the search fails.
std::map<std::string, OXAString> Quiz_CollectCategories(OXAModuleInfo* info_i, OXAUInt32 bankID_i,
                                                         const OXAString& username_i);
// The background of a list's row, from the first row on.
const char* Quiz_AdminRowColour(OXAUInt32 row_i);
// The parts of an answer list ("__,__" between them; none for "").
std::vector<OXAString> Quiz_SplitAnswerList(const OXAString& list_i);
// The list pages' size: "displayLimit", 10 when not given, at most 50.
int Quiz_AdminListSize(OXAModuleInfo* info_i);
// The posted list page, from 0.
long long Quiz_AdminListPage(const OXAString& text_i);
// The row of earlier and later page forms under a list (empty when neither
// exists): each form holds the context's hidden fields, the page number
// field and the button for the action.
OXAString Quiz_AdminPagingRow(OXAUInt32 code_i, const OXAString& context_i, const char* pageField_i,
                              long long page_i, bool hasNext_i, int columns_i);

// The question databank (QuizBankAdmin.cpp).
OXAString Quiz_RunAdmin_ListDatabankCategories(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAAPI_Status Quiz_RunAdmin_CreateDatabankCategory(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAString Quiz_RunAdmin_ConfirmDatabankCategoryDeletion(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAAPI_Status Quiz_RunAdmin_DeleteDatabankCategory(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAString Quiz_RunAdmin_ListDatabankQuestions(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAString Quiz_RunAdmin_DisplayDatabankQuestion(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAAPI_Status Quiz_RunAdmin_SaveDatabankQuestion(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAString Quiz_RunAdmin_ConfirmDatabankQuestionDeletion(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAAPI_Status Quiz_RunAdmin_DeleteDatabankQuestion(OXAModuleInfo* info_i, QuizTables& tables_i);

// Composite quizzes (QuizCompositeAdmin.cpp).
OXAString Quiz_RunAdmin_ListCompositeQuizzes(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAAPI_Status Quiz_RunAdmin_CreateCompositeQuiz(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAString Quiz_RunAdmin_ConfirmCompositeQuizDeletion(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAAPI_Status Quiz_RunAdmin_DeleteCompositeQuiz(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAString Quiz_RunAdmin_DisplayGenerationOptions(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAAPI_Status Quiz_RunAdmin_GenerateCompositeQuiz(OXAModuleInfo* info_i, QuizTables& tables_i,
                                                  bool const& appending_i);
// "Generate": the quiz deleted, created again and drawn afresh; the
// draw's status.
OXAAPI_Status Quiz_RunAdmin_RegenerateCompositeQuiz(OXAModuleInfo* info_i, QuizTables& tables_i);
// "Populate": drawn questions appended.
OXAAPI_Status Quiz_RunAdmin_PopulateCompositeQuiz(OXAModuleInfo* info_i, QuizTables& tables_i);

// The questions of one composite quiz (QuizCompositeQuestions.cpp).
OXAString Quiz_RunAdmin_ListCompositeQuizQuestions(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAString Quiz_RunAdmin_ViewCompositeQuizQuestion(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAAPI_Status Quiz_RunAdmin_UpdateCompositeQuizQuestion(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAString Quiz_RunAdmin_ConfirmCompositeQuizQuestionDeletion(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAAPI_Status Quiz_RunAdmin_DeleteCompositeQuizQuestion(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAString Quiz_RunAdmin_ListCategoriesForCompositeQuiz(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAString Quiz_RunAdmin_ListDatabankQuestionsForCompositeQuiz(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAString Quiz_RunAdmin_DisplayCompositeQuestionOptions(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAAPI_Status Quiz_RunAdmin_AddCompositeQuizQuestion(OXAModuleInfo* info_i, QuizTables& tables_i);

#endif
