/*
 * Finds free file names by numbering, and judges from a path's text alone whether it names
 * something runnable or hidden. Both searches for a name share ClaimAvailableName and differ in
 * the claim they pass: FindAvailableFilename only looks and reserves nothing, while
 * CreateAvailableFile creates the file as it claims the name.
 */
#include "OXAStringUtility.h"

#include "OXAFile.h"
#include "OXAFolderSpecification.h"

#include <cstdio>

namespace {

// Entries carry their leading dot, and so must the text given to IsRunnableExtension.
const char* const kRunnableExtensions[] = {".oxa",  ".oxamodule", ".php",   ".php3", ".php4", ".php5",
                                           ".php7", ".php8",      ".phtml", ".pht",  ".phps", ".phar",
                                           ".shtml", ".cgi",      ".pl"};

bool IsRunnableOrHiddenSegment(const char* segment_i, OXAUInt32 length_i)
{
    if (length_i == 0 || (length_i == 1 && segment_i[0] == '.') ||
        (length_i == 2 && segment_i[0] == '.' && segment_i[1] == '.'))
        return false;
    if (segment_i[0] == '.')
        return true;
    // Every extension is tested, not just the last, so "a.php.txt" is caught by ".php".
    for (OXAUInt32 dot = 1; dot < length_i; ++dot) {
        if (segment_i[dot] != '.')
            continue;
        OXAUInt32 end = dot + 1;
        while (end < length_i && segment_i[end] != '.')
            ++end;
        if (OXAStringUtility::IsRunnableExtension(OXAString(segment_i + dot, end - dot)))
            return true;
        // The loop's ++dot then lands on the next dot.
        dot = end - 1;
    }
    return false;
}

// kTaken moves on to the next number; kFailed ends the search, since another name would not help.
enum class NameClaim { kTaken, kClaimed, kFailed };

// Tries the path's own name, then stem + 1, 2, ... + extension, until
// claim_i takes one or fails. Each candidate starts from the original stem.
template <class ClaimProc>
bool ClaimAvailableName(OXAFileSpecification& specification_io, ClaimProc claim_i)
{
    try {
        OXAString name = specification_io.GetName();
        if (name.IsEmpty())
            return false;
        OXAFolderSpecification folder = specification_io.GetParentFolder(1);
        OXAString stem = name;
        OXAString extension;
        OXAUInt32 dot = 0;
        // The last dot splits the name: "a.tar.gz" is followed by "a.tar1.gz", then "a.tar2.gz".
        if (name.Find('.', kOXAToEnd, kOXAToEnd, kOXASearchBackward, dot)) {
            stem = name.GetSubstring(0, dot);
            extension = name.GetSubstring(dot, kOXAToEnd);
        }
        for (OXAUInt32 n = 0; n != kOXAToEnd; ++n) {
            if (n > 0) {
                char number[16];
                snprintf(number, sizeof number, "%u", static_cast<unsigned>(n));
                // The caller's specification is changed with each try, so after a failure it may
                // hold the last candidate instead of the original name.
                specification_io.Redefine(folder, stem + number + extension);
            }
            NameClaim claim = claim_i(specification_io);
            if (claim != NameClaim::kTaken)
                return claim == NameClaim::kClaimed;
        }
    } catch (const OXAException&) {
    }
    return false;
}

}  // namespace

bool OXAStringUtility::FindAvailableFilename(OXAFileSpecification& specification_io)
{
    return ClaimAvailableName(specification_io, [](const OXAFileSpecification& candidate_i) {
        return candidate_i.Exists() ? NameClaim::kTaken : NameClaim::kClaimed;
    });
}

bool OXAStringUtility::CreateAvailableFile(OXAFileSpecification& specification_io)
{
    return CreateAvailableFile(specification_io, OXAFile::kDefaultFileMode);
}

bool OXAStringUtility::CreateAvailableFile(OXAFileSpecification& specification_io, unsigned int mode_i)
{
    return ClaimAvailableName(specification_io, [mode_i](const OXAFileSpecification& candidate_i) {
        if (OXAFile::Create(candidate_i, mode_i))
            return NameClaim::kClaimed;
        // Taken before or during the creation: move on to the next name.
        return candidate_i.Exists() ? NameClaim::kTaken : NameClaim::kFailed;
    });
}

bool OXAStringUtility::IsRunnableExtension(const OXAString& extension_i)
{
    for (const char* extension : kRunnableExtensions) {
        if (extension_i.CompareTo(extension, kOXAIgnoreCase) == kOXAEqual)
            return true;
    }
    return false;
}

bool OXAStringUtility::IsRunnableOrHiddenPath(const OXAString& path_i)
{
    const char* bytes = path_i.GetCStringAccess();
    const OXAUInt32 length = path_i.GetLength();
    OXAUInt32 start = 0;
    // i runs up to length itself, so that the last segment is tested although no '/' follows it.
    for (OXAUInt32 i = 0; i <= length; ++i) {
        if (i < length && bytes[i] != '/')
            continue;
        if (IsRunnableOrHiddenSegment(bytes + start, i - start))
            return true;
        start = i + 1;
    }
    return false;
}
