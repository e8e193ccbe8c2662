// The "Quiz" action: the stand-alone grade report of one printed composite
// quiz, behind the "View Details" form of the grade list. Its link is
//   Quiz.oxamodule?quizName=Q&dbName=T&odbcDataSource=S&odbcUsername=U
//   &odbcPassword=P&oxaCheck=CHECK
// with every value URL-encoded ("/", ":" and "~" too), the ODBC values of
// the quiz tag sealed under the quiz link key (empty ones left empty), and
// CHECK the key's check of the query before "&oxaCheck=".
//
// Only the administrator sees a report (401 with the Basic challenge
// otherwise). A link whose check fails, whose ODBC values do not open, or
// whose "dbName" is not the grade table of one of the region's composite
// quizzes gives the empty report, and no table is ever made. Student texts
// are written through the markup writer.
#include "PlusModule.h"
#include "QuizGradeTable.h"

#include "OXAHTTPResponse.h"
#include "OXAModuleAdministration.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

const OXAModuleKeyName kQuizLinkKey = {"OXA_QUIZ_LINK_KEY", nullptr};

namespace {

const char kPathArgument_QuizName[] = "quizName";
const char kPathArgument_QuizGradeDatabaseName[] = "dbName";
const char kPathArgument_ODBCDataSource[] = "odbcDataSource";
const char kPathArgument_ODBCUsername[] = "odbcUsername";
const char kPathArgument_ODBCPassword[] = "odbcPassword";
const char kPathArgument_Check[] = "oxaCheck";

constexpr OXAUInt32 kLanguageEnglish = 0x01000000;

// A table the open just made holds no field besides its unique-ID field.
constexpr OXAUInt32 kBuiltTableFieldCount = 2;

// The grade fields kQuizGradeFields indexes that the report aligns left.
constexpr int kLeftAligned = 3;
constexpr int kTimedOut = 10;

OXAString Encoded(const OXAString& text_i)
{
    return OXAStringUtility::GetURLEncodedString(text_i, true);
}

OXAString Query(const OXAString& quizName_i, const OXAString& gradeTable_i, const OXAString& source_i,
                const OXAString& user_i, const OXAString& password_i)
{
    OXAString query;
    query << kPathArgument_QuizName << "=" << Encoded(quizName_i) << "&" << kPathArgument_QuizGradeDatabaseName << "="
          << Encoded(gradeTable_i) << "&" << kPathArgument_ODBCDataSource << "=" << Encoded(source_i) << "&"
          << kPathArgument_ODBCUsername << "=" << Encoded(user_i) << "&" << kPathArgument_ODBCPassword << "="
          << Encoded(password_i);
    return query;
}

OXAString Sealed(const OXAString& key_i, const OXAString& value_i)
{
    return value_i.IsEmpty() ? OXAString() : OXAModuleSealWithKey(key_i, kQuizLinkKey.setting, value_i);
}

bool OpenValue(const OXAString& key_i, const OXAString& sealed_i, OXAString& value_o)
{
    value_o.Empty();
    return sealed_i.IsEmpty() || OXAModuleOpenWithKey(key_i, kQuizLinkKey.setting, sealed_i, value_o);
}

OXAString PathArgument(OXAModuleInfo* info_i, const char* name_i)
{
    OXAString value;
    OXAGlueGetPathArgument(info_i, name_i, 0, value, OXAString());
    return value;
}

// The report of a checked grade table; empty when it cannot be read.
OXAString Report(OXAModuleInfo* info_i, const OXAString& gradeTable_i, const OXAString& source_i,
                 const OXAString& user_i, const OXAString& password_i, OXAAPI_Status& status_o)
{
    const DatabaseServices services(info_i, source_i, user_i, password_i);
    if ((status_o = services.Status()) != kOXAStatusSuccess)
        return OXAString();
    // The storage names the region's composite quizzes; opening a missing
    // one would make it, so a table the open made is dropped again.
    OXAString quizName;
    {
        OpenedDatabase storage(info_i);
        if (storage.Open(kQuizDatabase_Name, kOXAModuleTableUseMode) != kOXAStatusSuccess)
            return OXAString();
        if (OXAGlueDBGetFieldCount(info_i, storage.ID()) < kBuiltTableFieldCount) {
            storage.Close();
            OXAGlueDBDeleteDatabase(info_i, kQuizDatabase_Name);
            return OXAString();
        }
        if (!Quiz_FindPrintedQuiz(info_i, storage.ID(), nullptr, gradeTable_i, quizName))
            return OXAString();
    }
    OpenedDatabase grades(info_i);
    if (grades.Open(gradeTable_i, kOXAModuleTableUseMode) != kOXAStatusSuccess)
        return OXAString();
    const OXAUInt32 id = grades.ID();
    if (OXAGlueDBGetFieldCount(info_i, id) < kBuiltTableFieldCount) {
        grades.Close();
        OXAGlueDBDeleteDatabase(info_i, gradeTable_i);
        return OXAString();
    }
    const QuizGradeColumns columns = Quiz_ReadGradeColumns(info_i, id);
    const OXAString title = OXAString("&quot;") + OXAModuleSafeText(quizName) + OXAString("&quot; Quiz Grades");
    OXAString html("<html>\r\n<head><title>");
    html << title << "</title></head>\r\n<body>"
         << "\r\n<table border=\"0\" width=\"80%\"><tr><th colspan=\"3\">" << title
         << "</th></tr><tr><td colspan=\"3\">&nbsp;</td></tr></table>"
         << "\r\n<table border=\"1\" cellpadding=\"3\" cellspacing=\"3\" width=\"80%\">\r\n<tr>";
    for (const OXAString& name : columns.listedGradeNames)
        html << "<th>" << OXAModuleSafeText(name) << "</th>";
    html << "</tr>";
    OXAGlueDBClearSearchResults(info_i, id);
    if (OXAGlueDBExecuteSearch(info_i, id, Quiz_GradeRecordSearch(columns)) == kOXAStatusSuccess) {
        for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id); moved == kOXAStatusSuccess;
             moved = OXAGlueDBMoveNextRecord(info_i, id)) {
            // Every record when the table has neither name nor ID: the key
            // stays out all the same.
            if (OXAGlueDBGetBooleanFieldValue(info_i, id, kQuizGradeField_IsKey))
                continue;
            html << "\r\n<tr>";
            for (int i = 0; i < 11; ++i) {
                if (!columns.present[i])
                    continue;
                html << (i < kLeftAligned ? "<td align=\"left\">" : "<td align=\"center\">");
                if (i == kTimedOut)
                    html << (OXAGlueDBGetBooleanFieldValue(info_i, id, kQuizGradeFields[i].name)
                                 ? "<font color=\"#ff0000\">True</font>"
                                 : "&nbsp;");
                else
                    html << OXAModuleSafeText(Quiz_GradeValue(info_i, id, kQuizGradeFields[i]));
                html << "</td>";
            }
            html << "</tr>";
        }
    }
    html << "\r\n</table>\r\n</body>\r\n</html>";
    return html;
}

} // namespace

OXAString Quiz_GradeReportLink(OXAModuleInfo* info_i, const OXAString& quizName_i, const OXAString& gradeTable_i,
                               const OXAString& source_i, const OXAString& user_i, const OXAString& password_i)
{
    OXAString key;
    if (!OXAModuleGetKey(info_i, kQuizLinkKey, key))
        return OXAString();
    const OXAString query =
        Query(quizName_i, gradeTable_i, Sealed(key, source_i), Sealed(key, user_i), Sealed(key, password_i));
    OXAString link(ourQuizAction.GetString());
    link << "?" << query << "&" << kPathArgument_Check << "="
         << OXAModuleTextCheckWithKey(key, kQuizLinkKey.setting, query);
    return link;
}

OXAAPI_Status ProcessQuizAction(OXAModuleInfo* info_i, OXAString& output_io)
{
    // The 401 answer is the output: a status would make the host drop it.
    if (OXAModuleRequireAdministrator(info_i, output_io))
        return kOXAStatusSuccess;
    const OXAString quizName = PathArgument(info_i, kPathArgument_QuizName);
    const OXAString gradeTable = PathArgument(info_i, kPathArgument_QuizGradeDatabaseName);
    const OXAString source = PathArgument(info_i, kPathArgument_ODBCDataSource);
    const OXAString user = PathArgument(info_i, kPathArgument_ODBCUsername);
    const OXAString password = PathArgument(info_i, kPathArgument_ODBCPassword);

    OXAString page;
    OXAAPI_Status status = kOXAStatusSuccess;
    OXAString key;
    OXAString plainSource;
    OXAString plainUser;
    OXAString plainPassword;
    if (quizName.IsNotEmpty() && gradeTable.IsNotEmpty() && OXAModuleGetKey(info_i, kQuizLinkKey, key) &&
        OXAModuleTextCheckMatchesWithKey(key, kQuizLinkKey.setting,
                                         Query(quizName, gradeTable, source, user, password),
                                         PathArgument(info_i, kPathArgument_Check)) &&
        OpenValue(key, source, plainSource) && OpenValue(key, user, plainUser) &&
        OpenValue(key, password, plainPassword)) {
        page = Report(info_i, gradeTable, plainSource, plainUser, plainPassword, status);
        if (status)
            return status;
    }
    OXAHTTPResponse response(kLanguageEnglish);
    response.SetStatusCode(200, nullptr);
    response.SetContentType("text/html");
    output_io = response.GetResponse(page.GetLength()) + page;
    return kOXAStatusSuccess;
}
