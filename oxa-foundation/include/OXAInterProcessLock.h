// OXAInterProcessLock: one exclusive lock, named by a lock file, that holds
// across the processes of the server (Apache's children) and across the
// threads of one process, for a read-change-write of shared data that no
// single statement can do (a site variable's increment, a counter, a guest
// book insertion).
//
//     OXAInterProcessLock lock(folder + "/__OXADB__Variables__.lock");
//     if (!lock.IsHeld())
//         return failure;          // never go on unlocked
//     read, change, write;         // released when lock goes
//
// Across processes it is the file's POSIX record lock (OXAFile::Lock), which
// does not hold back other threads of the same process, and which the
// system drops when the process closes any descriptor of that file; so the
// threads of one process first take one process-wide critical section, held
// for the whole life of the object. That section belongs to the binary that
// compiles this file (each tag module has its own copy): a lock file is to be
// taken by one module only, or, with a threaded server, two modules in one
// process would not hold each other back.
//
// The constructor waits until the lock is granted; the lock should only be
// held for a few file or database operations. The lock file (made with its
// folders when missing, readable and writable by the server's user) stays
// behind empty. Objects are neither copied nor moved; destroy one in the
// thread that made it.
#ifndef OXAINTERPROCESSLOCK_H
#define OXAINTERPROCESSLOCK_H

#include "OXAFile.h"
#include "OXAObject.h"
#include "OXAString.h"

#include <memory>

class OXAInterProcessLock : public OXAObject
{
public:
    explicit OXAInterProcessLock(const OXAString& lockFilePath_i);
    ~OXAInterProcessLock() override;
    OXAInterProcessLock(const OXAInterProcessLock&) = delete;
    OXAInterProcessLock& operator=(const OXAInterProcessLock&) = delete;

    // False when the lock file could not be made, opened or locked; nothing
    // is then held.
    bool IsHeld() const { return myHeld; }

private:
    std::unique_ptr<OXAFile> myFile;
    bool myHeld = false;
};

#endif
