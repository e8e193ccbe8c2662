// The plus tag module: its constants.
//
//   <oxaAuthenticateDB>, <oxaGuestbookDB>...</oxaGuestbookDB>, <oxaPoll> and
//   the "Quiz" action: registered; not carried out yet
//   <oxaQuiz>: quiz grading and administration (Quiz.h)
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
