#include "OXALogFile.h"

#include "OXAFileSpecification.h"
#include "OXAFolderSpecification.h"
#include "OXAInertText.h"
#include "OXANumber.h"
#include "OXATextFile.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<OXALogFile::ClockProc> ourClockProc{nullptr};

const char kLineEnd[] = "\r\n";

OXAString FormatLocal(const OXATimestamp& when_i, const OXAString& format_i)
{
    return when_i.Get(format_i, false, OXANumber(0));
}

OXAString JoinFolderAndName(const OXAFolderSpecification& folder_i, const OXAString& baseName_i)
{
    // The folder's pathname ends in "/" only when it exists; the log may be
    // made before its folder.
    OXAString base = folder_i.GetOperatingSystemPathname();
    if (!base.EndsWith('/'))
        base.Append('/');
    base.Append(baseName_i);
    return base;
}

// Lines taken from the queue for one write. Whatever has not been written
// when this goes away (a failed write, an exception) goes back to the head of
// the queue in its order, to be tried again by the next Flush.
class OXAPendingLines
{
public:
    explicit OXAPendingLines(TOXAProtectedList<OXAString>& queue_i) : myQueue(queue_i) {}
    OXAPendingLines(const OXAPendingLines&) = delete;
    OXAPendingLines& operator=(const OXAPendingLines&) = delete;

    ~OXAPendingLines()
    {
        for (size_t index = myLines.size(); index > myWrittenCount; --index) {
            try {
                myQueue.AddToHead(myLines[index - 1]);
            } catch (...) {
                // Out of memory even for one element: that line is lost.
            }
        }
    }

    // Takes every queued line; a line is taken out only once there is room
    // to keep it.
    void TakeAll()
    {
        for (;;) {
            myLines.emplace_back();
            if (!myQueue.RemoveFromHead(myLines.back())) {
                myLines.pop_back();
                return;
            }
        }
    }

    const std::vector<OXAString>& GetLines() const { return myLines; }
    void SetWrittenCount(size_t count_i) { myWrittenCount = count_i; }

private:
    TOXAProtectedList<OXAString>& myQueue;
    std::vector<OXAString> myLines;
    size_t myWrittenCount = 0;
};

} // namespace

OXALogFile::OXALogFile(const OXAString& base_i)
    : myBase(base_i), myEventFlags(kDefaultEventFlags), myLogFileRotation(kNoRotation)
{
}

OXALogFile::OXALogFile(const OXAString& baseName_i, const OXAFolderSpecification& folder_i,
                       const OXAUInt32& rotation_i, OXAUInt8 eventFlags_i)
    : myBase(JoinFolderAndName(folder_i, baseName_i)), myEventFlags(eventFlags_i), myLogFileRotation(rotation_i)
{
}

OXALogFile::OXALogFile(const OXALogFile& other_i)
    : OXAObject(), myBase(other_i.GetBase()), myEventFlags(kAllEvents), myLogFileRotation(kNoRotation)
{
}

OXALogFile::~OXALogFile()
{
    Flush();
}

OXAString OXALogFile::GetBase() const
{
    // A fresh copy, not a shared one: logs are read from many threads.
    return OXAString(myBase.GetCStringAccess(), myBase.GetLength());
}

void OXALogFile::SetClockProc(ClockProc clock_i)
{
    ourClockProc.store(clock_i);
}

OXATimestamp OXALogFile::Now()
{
    ClockProc clock = ourClockProc.load();
    return clock ? clock() : OXATimestamp();
}

OXAString OXALogFile::GetEventName(OXAUInt8 kind_i)
{
    switch (kind_i & ~kForcedEvent) {
    case kNoteEvent:
        return "NOTE";
    case kWarningEvent:
        return "WARNING";
    case kErrorEvent:
        return "ERROR";
    case kFailureEvent:
        return "FAILURE";
    case kAdminEvent:
        return "ADMIN";
    case kTagUseEvent:
        return "OXATAG";
    default: {
        char name[16];
        std::snprintf(name, sizeof name, "0x%08X", static_cast<unsigned>(kind_i & ~kForcedEvent));
        return name;
    }
    }
}

OXAString OXALogFile::GetPathname(const OXATimestamp& when_i) const
{
    // .YYYY.0M.0D and .YYYY.0M (plain characters: format texts shared by
    // threads must not be shared strings).
    static constexpr char kDayFormat[] = "." "\x01" "YYYY" "\x01" "." "\x01" "0M" "\x01" "." "\x01" "0D" "\x01";
    static constexpr char kMonthFormat[] = "." "\x01" "YYYY" "\x01" "." "\x01" "0M" "\x01";

    OXAString path = GetBase();
    switch (GetLogFileRotation()) {
    case kDailyRotation:
        path << FormatLocal(when_i, kDayFormat) << ".D";
        break;
    case kWeeklyRotation: {
        OXATimestamp sunday(when_i);
        sunday.SubtractDays(OXATimestamp::GetDayOfWeek(when_i.GetJulianDayNumber()) - 1);
        path << FormatLocal(sunday, kDayFormat) << ".W";
        break;
    }
    case kMonthlyRotation:
        path << FormatLocal(when_i, kMonthFormat) << ".M";
        break;
    default:
        break;
    }
    path << ".log";
    return path;
}

OXAString OXALogFile::Folded(const OXAString& value_i)
{
    OXAString folded = OXAInertText::Unmarked(value_i);
    for (OXAUInt32 i = 0; i < folded.GetLength(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(folded[i]);
        if (byte < 0x20 || byte == 0x7F)
            folded.SetAt(i, ' ');
    }
    return folded;
}

void OXALogFile::Add(OXAUInt8 kind_i, const OXAString& message_i)
{
    AddFields(kind_i, {message_i});
}

void OXALogFile::AddFields(OXAUInt8 kind_i, std::initializer_list<OXAString> fields_i)
{
    if ((kind_i & GetEventFlags()) == 0 && (kind_i & kForcedEvent) == 0)
        return;

    OXATimestamp now = Now();
    OXAString line = FormatLocal(now, OXATimestamp::GetOperatingSystemDateFormatString());
    line << "\t" << FormatLocal(now, OXATimestamp::kFormatMilitaryTime) << "\t" << GetEventName(kind_i) << ":";
    for (const OXAString& field : fields_i)
        line << "\t" << Folded(field);
    line.TrimRight(" \t\r\n", kOXAToEnd);
    {
        // The queued copy shares this line's text until the line is gone;
        // lines are taken out only under the same lock, so its count is
        // never changed by two threads at once.
        OXACriticalSection::Scope queueing(myFlushLock);
        myLineQueue.AddToTail(line);
        line.Empty();
    }
    Flush();
}

void OXALogFile::Flush()
{
    if (myLineQueue.IsEmpty())
        return;
    OXACriticalSection::Scope writing(myFlushLock);
    if (myLineQueue.IsEmpty())
        return; // written by another thread meanwhile
    try {
        OXAFileSpecification file(GetPathname(Now()));
        if (!file.Exists())
            OXATextFile::Create(file); // losing a race to another writer is fine
        if (!file.IsAFile())
            return;
        std::unique_ptr<OXATextFile> text = OXATextFile::Open(file, OXAFile::kAppendPermission);
        if (text)
            WriteQueuedLines(*text);
    } catch (...) {
        // A log has nowhere to report its own failures; the lines stay queued.
    }
}

void OXALogFile::WriteQueuedLines(OXATextFile& file_i)
{
    OXAPendingLines pending(myLineQueue);
    pending.TakeAll();
    const std::vector<OXAString>& lines = pending.GetLines();

    OXAUInt32 total = 0;
    for (const OXAString& line : lines)
        total += line.GetLength() + 2;
    OXAString batch;
    batch.Reserve(total);
    for (const OXAString& line : lines)
        batch << line << kLineEnd;

    // One system write on a descriptor opened for appending: the batch lands
    // whole at the end of the file, never inside another writer's line
    // (a stdio write may be split into several).
    int descriptor = fileno(file_i.GetOperatingSystemFileReference());
    const char* bytes = batch.GetCStringAccess();
    size_t written = 0;
    while (written < batch.GetLength()) {
        ssize_t count = ::write(descriptor, bytes + written, batch.GetLength() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        written += static_cast<size_t>(count);
    }

    // Lines written only in part go back whole: a repeated fragment is better
    // than a lost line.
    size_t end = 0;
    size_t complete = 0;
    for (const OXAString& line : lines) {
        end += line.GetLength() + 2;
        if (end > written)
            break;
        ++complete;
    }
    pending.SetWrittenCount(complete);
}
