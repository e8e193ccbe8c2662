// What the quiz tests share beside the module test fixture: a domain
// administrator, the quiz administration's buttons pressed, the grading page
// and the files below the web root.
#ifndef QUIZTESTSUPPORT_H
#define QUIZTESTSUPPORT_H

#include "OXAModuleTestFixture.h"

#include <fstream>
#include <sstream>

#include <string>
#include <vector>

// The buttons: the prefix and each code in base 36.
constexpr char kQuizMain[] = "1oxaQuizAction=I53UXX";
constexpr char kQuizBeer[] = "1oxaQuizAction=IF7MNM";
constexpr char kQuizListQuizzes[] = "1oxaQuizAction=KX9OBP";
constexpr char kQuizCreateQuiz[] = "1oxaQuizAction=L7Q163";
constexpr char kQuizConfirmQuizDeletion[] = "1oxaQuizAction=LH8TX0";
constexpr char kQuizDeleteQuiz[] = "1oxaQuizAction=LRPBAR";
constexpr char kQuizListQuestions[] = "1oxaQuizAction=M1KN73";
constexpr char kQuizCreateQuestion[] = "1oxaQuizAction=MBOHNP";
constexpr char kQuizUpdateQuestion[] = "1oxaQuizAction=MLO19W";
constexpr char kQuizConfirmQuestionDeletion[] = "1oxaQuizAction=MUVKA3";
constexpr char kQuizDeleteQuestion[] = "1oxaQuizAction=N4V3HN";

typedef OXAModuleTestRequest::Fields QuizFields;

class QuizTest : public OXAModuleTest
{
protected:
    void SetUp() override
    {
        OXAModuleTest::SetUp();
        SetDomainAdministrator();
    }

    // The page after posting the fields and pressing the button (none: a
    // first visit), as the domain's administrator.
    OXAModuleTestPage Answer(const char* button_i, const QuizFields& fields_i,
                             const std::string& tag_i = "<oxaQuiz mode=\"admin\">")
    {
        return PostAdministration(tag_i, "/quiz/admin.oxa", fields_i, button_i);
    }
    std::string Press(const char* button_i, const QuizFields& fields_i = {},
                      const std::string& tag_i = "<oxaQuiz mode=\"admin\">")
    {
        const OXAModuleTestPage page = Answer(button_i, fields_i, tag_i);
        EXPECT_EQ(200, page.status) << page.body;
        return page.body;
    }
    void AddQuestion(const std::string& quiz_i, const std::string& number_i, const std::string& field_i,
                     const std::string& answer_i, const std::string& points_i)
    {
        Press(kQuizCreateQuestion, {{"oxaQuiz_QuizName", quiz_i},
                                    {"oxaQuiz_PageNumber", "0"},
                                    {"oxaQuiz_QuestionNumber", number_i},
                                    {"oxaQuiz_PostArgumentName", field_i},
                                    {"oxaQuiz_Answer", answer_i},
                                    {"oxaQuiz_PointValue", points_i}});
    }

    // The grading page's body with the fields posted.
    OXAModuleTestPage Grade(const std::string& tag_i, const QuizFields& fields_i)
    {
        myHost.Request().method = "POST";
        for (const auto& field : fields_i)
            myHost.Request().AddPostField(field.first, field.second);
        const OXAModuleTestPage page = myHost.RunPage("[" + tag_i + "]", "/quiz/grade.oxa");
        myHost.ResetRequest();
        return page;
    }

    // The bytes of a file below the web root; "(no file)" when there is none.
    std::string WebFile(const std::string& path_i)
    {
        std::ifstream file(myHost.WebRoot() + "/" + path_i, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return file ? bytes.str() : "(no file)";
    }
};

#endif
