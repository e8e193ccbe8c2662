// OXALogFile: one text log with an event mask, a queue of finished lines and a
// rotation mode that puts the date into the file name.
//
// A line is the local date ("Saturday, January 1, 2000"), a tab, the time
// (13:05:09), a tab, the kind's name and a colon, a tab and the message, with
// blanks, tabs, CR and LF cut from its end (so an empty message loses the tab
// after the colon too); in the file it ends in CR LF. The message is folded
// (Folded): whatever it holds, it never begins a line or a field of its own.
// The file is the base path, the rotation's date part and ".log":
// OXA.2000.01.05.D.log (daily), OXA.2000.01.02.W.log (weekly: the Sunday that
// begins the week), OXA.2000.01.M.log (monthly), OXA.log (no rotation, or an
// unknown mode).
//
// Every Add queues its line and flushes the whole queue. Flush opens the
// current file in append mode (making it, and its folder, when missing),
// writes every queued line with one system write and closes the file again:
// nothing stays open, so a rotation takes effect with the first line after the
// date changes, and lines of other threads and processes appending to the
// same file never fall inside one another. A file that cannot be made or
// opened, or a write that fails, is reported nowhere: the lines not written
// stay queued, in order, for the next Flush. Only an allocation failure while
// a line is built leaves Add; nothing leaves Flush.
//
// Thread safety: Add and Flush may be called from any thread at once (the
// queue has its own lock). Writes of one log are taken one at a time, so the
// file gets its lines in the order they were queued, each exactly once. The mask and the rotation may be changed while
// others log; the base path never changes.
#ifndef OXALOGFILE_H
#define OXALOGFILE_H

#include "OXACriticalSection.h"
#include "OXAObject.h"
#include "OXAString.h"
#include "OXATimestamp.h"
#include "OXATypes.h"
#include "TOXAProtectedList.h"

#include <atomic>
#include <initializer_list>

class OXAFolderSpecification;
class OXATextFile;

class OXALogFile : private OXAObject
{
public:
    // Kinds of event, one bit each; written as "NOTE", "WARNING", "ERROR",
    // "FAILURE", "ADMIN" and "OXATAG". Any other kind is written as "0x" and
    // eight upper-case hexadecimal digits.
    static constexpr OXAUInt8 kNoteEvent = 1;
    static constexpr OXAUInt8 kWarningEvent = 2;
    static constexpr OXAUInt8 kErrorEvent = 4;
    static constexpr OXAUInt8 kFailureEvent = 8;
    static constexpr OXAUInt8 kAdminEvent = 16;
    static constexpr OXAUInt8 kTagUseEvent = 32;
    // Added to a kind, writes it whatever the mask (and is not part of its name).
    static constexpr OXAUInt8 kForcedEvent = 128;
    // Errors, failures and administration events.
    static constexpr OXAUInt8 kDefaultEventFlags = kErrorEvent | kFailureEvent | kAdminEvent;
    static constexpr OXAUInt8 kAllEvents = 255;

    // Rotation modes; any other value is taken as kNoRotation.
    static constexpr OXAUInt32 kNoRotation = 0;
    static constexpr OXAUInt32 kDailyRotation = 1;
    static constexpr OXAUInt32 kWeeklyRotation = 2;
    static constexpr OXAUInt32 kMonthlyRotation = 3;

    // The base path as given (no suffix); mask kDefaultEventFlags, no rotation.
    explicit OXALogFile(const OXAString& base_i);
    // The base name in the folder: the folder's operating-system pathname
    // with one "/" after it, then the name.
    OXALogFile(const OXAString& baseName_i, const OXAFolderSpecification& folder_i, const OXAUInt32& rotation_i,
               OXAUInt8 eventFlags_i);
    // Same file base; writes every kind, without rotation, with an empty
    // queue, whatever the other log does (the threads' emergency log).
    OXALogFile(const OXALogFile& other_i);
    OXALogFile& operator=(const OXALogFile&) = delete;
    // Flushes once more; lines that still cannot be written are dropped.
    ~OXALogFile() override;

    // Writes one line when the kind shares a bit with the mask or carries
    // kForcedEvent (kind 0 never is written). Throws only
    // OXAObject::MemoryAllocationFailure, while the line is built.
    void Add(OXAUInt8 kind_i, const OXAString& message_i);
    void AddNote(const OXAString& message_i) { Add(kNoteEvent, message_i); }
    void AddWarning(const OXAString& message_i) { Add(kWarningEvent, message_i); }
    void AddError(const OXAString& message_i) { Add(kErrorEvent, message_i); }
    void AddFailure(const OXAString& message_i) { Add(kFailureEvent, message_i); }
    void AddAdmin(const OXAString& message_i) { Add(kAdminEvent, message_i); }
    void AddTagUse(const OXAString& message_i) { Add(kTagUseEvent, message_i); }
    // The tag-use line: the tag's name, the host and the page, each folded,
    // a tab between them.
    void AddTagUse(const OXAString& tagName_i, const OXAString& host_i, const OXAString& page_i)
    {
        AddFields(kTagUseEvent, {tagName_i, host_i, page_i});
    }

    // A value as every log line shows it: the exact bytes of request text
    // (OXAInertText's marks read as the bytes they stand for), each control
    // byte (below 32, and 127: line ends, tabs, NUL) a blank. The one rule
    // of every log, Apache's error log included.
    static OXAString Folded(const OXAString& value_i);

    // Appends every queued line to the current file; see above.
    void Flush();

    OXAUInt8 GetEventFlags() const { return myEventFlags.load(std::memory_order_relaxed); }
    void SetEventFlags(OXAUInt8 eventFlags_i) { myEventFlags.store(eventFlags_i, std::memory_order_relaxed); }
    OXAUInt32 GetLogFileRotation() const { return myLogFileRotation.load(std::memory_order_relaxed); }
    // The next write uses the new mode.
    void SetLogFileRotation(const OXAUInt32& rotation_i)
    {
        myLogFileRotation.store(rotation_i, std::memory_order_relaxed);
    }
    // A copy of the base path.
    OXAString GetBase() const;
    // The file a line written at that local date and time goes to.
    OXAString GetPathname(const OXATimestamp& when_i) const;

    // The name a kind is written under ("NOTE", "0x00000003"); the forcing
    // bit is not part of it.
    static OXAString GetEventName(OXAUInt8 kind_i);

    // Where every log reads the current local date and time; null restores
    // the system clock. For tests that need a given date; set it while no
    // log is in use.
    typedef OXATimestamp (*ClockProc)();
    static void SetClockProc(ClockProc clock_i);

private:
    // Writes the fields, each folded, with a tab between them, as Add does.
    void AddFields(OXAUInt8 kind_i, std::initializer_list<OXAString> fields_i);
    static OXATimestamp Now();
    void WriteQueuedLines(OXATextFile& file_i);

    const OXAString myBase;
    TOXAProtectedList<OXAString> myLineQueue;
    // Held while lines are queued and while the queue is written, so that
    // lines keep their order and a line's text is never shared by two
    // threads at once.
    OXACriticalSection myFlushLock;
    std::atomic<OXAUInt8> myEventFlags;
    std::atomic<OXAUInt32> myLogFileRotation;
};

#endif
