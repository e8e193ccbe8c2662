// The plus tag module: its constants.
//
//   <oxaAuthenticateDB>                        members (AuthenticateDB.h)
//   <oxaGuestbookDB>...</oxaGuestbookDB>       guest books (GuestbookDB.h)
//   <oxaQuiz>: quiz grading and administration (Quiz.h)
//   <oxaPoll>: polls (Poll.h)
//   the "Quiz" action: the grade report of a printed quiz (Quiz.h)
#ifndef PLUSMODULE_H
#define PLUSMODULE_H

#include "OXAModuleSkeleton.h"

extern const char kOXAPlusModuleName[];
extern const char kOXATagAuthenticateDB[];
extern const char kOXATagGuestbookDB[];
extern const char kOXATagPoll[];
extern const char kOXATagQuiz[];
// The quiz action; after 'MIni' the name the host registered it under.
extern OXAStringID ourQuizAction;

#endif
